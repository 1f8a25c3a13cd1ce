#pragma once
// The frames the question dialog's four marks show, told apart by texture
// ("?" for a mark that shows none of them).
#include <string>
#include <string_view>
#include <vector>

#include "app/hall/login/view/QuestionVerifyDialog.h"
#include "engine/nodes/Sprite.h"
#include "engine/nodes/UiContext.h"

namespace hall::testing {

inline std::vector<std::string_view> questionMarks(engine::UiContext& ui, QuestionVerifyDialog& d) {
  std::vector<std::string_view> out;
  engine::Node* marks = d.node("show_ver");
  for (int i = 1; i <= question::kMarkCount; ++i) {
    auto* s = marks ? dynamic_cast<engine::Sprite*>(marks->findDescendant("q_" + std::to_string(i))) : nullptr;
    std::string_view which = "?";
    for (auto f : {question::kRight, question::kWrong, question::kNone})
      if (auto frame = ui.frames.spriteFrame(f); s && frame && s->getTexture() == frame->texture) which = f;
    out.push_back(which);
  }
  return out;
}

}  // namespace hall::testing
