/*
 * Shows the panel of the current question, opens a picker when its bar is tapped and sends the
 * encoded answer. The choice travels from the picker through onPicked into the bar labels;
 * confirm() reads those labels back and turns the text into an answer through the stored options.
 * guard_ holds back a second answer while one is in flight, and a notice clears it. onVerifyNotice
 * then moves to another question, closes the dialog or raises the failure alert; id_, par_ and the
 * visible panel must change together.
 */
#include "app/hall/login/view/QuestionVerifyDialog.h"

#include "app/hall/base/AppContext.h"
#include "app/hall/base/network/NetworkCore.h"
#include "app/hall/base/ui/DialogLayout.h"
#include "app/hall/base/ui/ToolKitNodes.h"
#include "app/hall/base/ui/ToolKitScreens.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/ui/ViewRegistry.h"
#include "app/hall/base/util/ConfigUtil.h"
#include "app/hall/base/util/MsgEvent.h"
#include "app/hall/login/FreezeVerifyController.h"
#include "app/newHall/message/GlobalControllers.h"
#include "engine/base/Log.h"
#include "engine/event/EventListener.h"
#include "engine/nodes/Sprite.h"
#include "engine/scene/Director.h"
#include "engine/ui/Text.h"

namespace hall {
namespace {

constexpr std::string_view kBars[3] = {"img_bar_1", "img_bar_2", "img_bar_3"};

// An empty text means no parameter and passes quietly; a broken one is logged and also ends up as
// none, which makes oneWheelOptions offer games.
std::optional<engine::Value> decodePar(std::string_view text) {
  if (text.empty()) return std::nullopt;
  auto v = engine::Value::parseJson(text);
  if (!v) engine::log::warn("QuestionVerifyDialog: a question parameter that is not JSON");
  return v;
}

// The returned pointer is into the table that keep holds, so keep must live as long as the pointer
// is used. Null when there is no design data or the table fails to load, which the option builders
// accept.
const engine::Value* designTable(UiFramework& fw, std::string_view name, ConfigUtil::Table& keep) {
  ConfigUtil* design = fw.design();
  if (!design) return nullptr;
  auto table = design->designTable(name);
  if (!table) {
    engine::log::error("QuestionVerifyDialog:", table.error());
    return nullptr;
  }
  keep = *table;
  return keep.get();
}

engine::Text* barLabel(engine::Node* bar) {
  return bar ? dynamic_cast<engine::Text*>(bar->findDescendant("txt_bar")) : nullptr;
}

}  // namespace

QuestionVerifyDialog::QuestionVerifyDialog(UiFramework& fw, VerifyDialogServices services,
                                           std::optional<std::int64_t> id, std::string par, std::string result)
    : ZxrDialog(fw),
      services_(std::move(services)),
      id_(id.value_or(question::kDefaultId)),
      par_(decodePar(par)),
      history_(question::parseHistory(result)),
      ranges_(question::rangeOptions()),
      guard_(fw.director().scheduler(), services_.bus ? *services_.bus : ownBus_) {
  enableTouch(false);
  layout_ = loadDialogLayout(fw_, kLayout, [this](engine::Widget& sender) { onTouch(sender); });
  if (layout_) addChild(layout_);
  showQuestion();
  drawMarks();
  if (services_.bus)
    services_.bus->addMsgCallBack(owner_, MSG_VERIFY_NOTICE, [this](std::string_view, const MsgArgs& args) {
      if (!args.empty()) onVerifyNotice(args[0]);
    });
}

std::shared_ptr<QuestionVerifyDialog> QuestionVerifyDialog::fromParams(UiFramework& fw, VerifyDialogServices services,
                                                                       const engine::Value& params) {
  std::optional<std::int64_t> id;
  std::string par, result;
  if (params.isRecord()) {
    if (params["id"].isNumber()) id = params["id"].asInt();
    par = params.getString("par");
    result = params.getString("result");
  }
  return create(fw, std::move(services), id, std::move(par), std::move(result));
}

void QuestionVerifyDialog::onEnter() {
  ZxrDialog::onEnter();
  // No panel answers an unknown question: the player cannot go on.
  if (!question::knownId(id_) && !failedShown_ && services_.showVerifyFailedAlert) {
    // Marks the alert as shown so that entering again, or a later notice with an unknown id, does
    // not raise it twice.
    failedShown_ = true;
    services_.showVerifyFailedAlert();
  }
}

engine::Node* QuestionVerifyDialog::panel() const { return node("question_" + std::to_string(id_)); }

void QuestionVerifyDialog::showQuestion() {
  for (int i = question::kMinId; i <= question::kMaxId; ++i)
    if (auto* p = node("question_" + std::to_string(i))) p->setVisible(i == id_);
  // The old pointer belongs to the previous panel, so it is cleared before the new one is looked
  // up; confirm() would otherwise read the wrong label.
  answerLabel_ = nullptr;
  if (engine::Node* p = panel()) answerLabel_ = barLabel(p->findDescendant("img_bar"));
  attachBars();
}

void QuestionVerifyDialog::drawMarks() {
  // A result waiting from a notice joins the history before the frames are computed: [0] with a
  // waiting -1 draws right, wrong, grey, grey. Resetting it keeps a redraw from adding it again.
  if (waitingResult_) {
    history_.push_back(*waitingResult_);
    waitingResult_.reset();
  }
  engine::Node* marks = node("show_ver");
  if (!marks) return;
  auto frames = question::markFrames(history_);
  for (int i = 0; i < question::kMarkCount; ++i)
    if (auto* s = dynamic_cast<engine::Sprite*>(marks->findDescendant("q_" + std::to_string(i + 1))))
      s->setSpriteFrame(frames[static_cast<std::size_t>(i)]);
}

void QuestionVerifyDialog::attachBars() {
  engine::EventDispatcher& events = fw_.director().eventDispatcher();
  // Listeners of the previous question go first, or they would pile up in the dispatcher as
  // questions change.
  for (auto& l : barListeners_) events.removeListener(*l);
  barListeners_.clear();
  engine::Node* p = panel();
  if (!p) return;
  auto bind = [&](engine::Node* bar, bool threeWheels) {
    if (!bar) return;
    barListeners_.push_back(ToolKitNodes::listenerNodeTouch(
        events, *bar,
        [this, threeWheels](engine::Node&) {
          if (!pickerOpen_) openPicker(threeWheels);
        },
        kTapSlide));
  };
  if (id_ == 1) {
    for (auto name : kBars) bind(p->findDescendant(name), true);
  } else {
    bind(p->findDescendant("img_bar"), false);
    if (id_ == 2 && answerLabel_) answerLabel_->setFontSize(kRegionFontSize);
  }
}

question::Options QuestionVerifyDialog::oneWheelOptions() const {
  ConfigUtil::Table keep;
  if (par_) return question::regionOptions(*par_, designTable(fw_, "VjoCityInfoCfg", keep));
  return question::gameOptions(designTable(fw_, "VjoGameKindCfg", keep));
}

void QuestionVerifyDialog::openPicker(bool threeWheels) {
  QuestionPickUpDialog::Params params;
  params.type = static_cast<int>(id_);
  // Weak, so an open picker does not keep this dialog alive and a callback that comes late does
  // nothing.
  std::weak_ptr<QuestionVerifyDialog> self = std::static_pointer_cast<QuestionVerifyDialog>(shared_from_this());
  params.callback = [self](const QuestionPickUpDialog::Choice& c) {
    if (auto d = self.lock()) d->onPicked(c);
  };
  params.closeCallback = [self] {
    if (auto d = self.lock()) d->pickerOpen_ = false;
  };
  if (threeWheels) {
    params.list = ranges_.texts;
    params.pageList = threePages_;
  } else {
    // The options are stored because the label keeps just the text; confirm() needs the map to get
    // from 经典斗地主 to 101.
    question::Options options = oneWheelOptions();
    (par_ ? regions_ : games_) = options;
    params.list = options.texts;
    params.pageIdx = onePage_;
  }
  auto picker = QuestionPickUpDialog::create(fw_, std::move(params));
  picker->showDialog();
  picker_ = picker;
  pickerOpen_ = true;
}

// The labels are the record of the answer; the pages are remembered so that the picker reopens
// where it was left.
void QuestionVerifyDialog::onPicked(const QuestionPickUpDialog::Choice& choice) {
  if (id_ == 1) {
    engine::Node* p = panel();
    if (!p) return;
    const std::string texts[3] = {std::to_string(choice.mon), std::to_string(choice.day), choice.hour};
    for (int i = 0; i < 3; ++i)
      if (auto* label = barLabel(p->findDescendant(kBars[i]))) label->setString(texts[i]);
    threePages_ = choice.pageList;
  } else {
    if (answerLabel_) answerLabel_->setString(choice.str);
    onePage_ = choice.page;
  }
}

void QuestionVerifyDialog::onTouch(engine::Widget& sender) {
  const std::string& name = sender.getName();
  if (name == "btn_conf") {
    confirm();
  } else if (name == "btn_close") {
    closeDialog();
    if (services_.exitApp) services_.exitApp();
  }
}

void QuestionVerifyDialog::confirm() {
  if (guard_.inFlight()) return;
  if (answerLabel_ && answerLabel_->getString().empty()) {
    ToolKitScreens::TOAST(fw_, kChooseAnswer);
    return;
  }
  std::optional<std::string> answer;
  if (id_ == 1) {
    engine::Node* p = panel();
    std::string texts[3];
    for (int i = 0; i < 3; ++i) {
      engine::Text* label = p ? barLabel(p->findDescendant(kBars[i])) : nullptr;
      texts[i] = label ? label->getString() : std::string();
      if (texts[i].empty()) {
        ToolKitScreens::TOAST(fw_, kChooseAnswer);
        return;
      }
    }
    // The range goes out as its number: 12, 31 and 18-24 become month 12, day 31, option 4. A
    // month or day that is not a number leaves answer empty.
    if (auto option = ranges_.answerFor(texts[2])) answer = question::timeAnswer(texts[0], texts[1], *option);
  } else if (answerLabel_) {
    answer = (id_ == 2 ? regions_ : games_).answerFor(answerLabel_->getString());
  }
  if (!answer) {
    ToolKitScreens::TOAST(fw_, kChooseAnswer);
    return;
  }
  engine::log::print("QuestionVerifyDialog: answer to question", id_, "sent");
  if (services_.sendVerifyStr) services_.sendVerifyStr(*answer);
  guard_.sent();
}

void QuestionVerifyDialog::onVerifyNotice(const engine::Value& ack) {
  if (!ack.isRecord()) return;
  // Cleared before the cases below, so the player can answer again if the dialog stays open.
  guard_.clear();
  // A notice without a code counts as wrong.
  const bool right = ack.getInt("m_nRetCode", -1) == 0;
  if (ack.getInt("m_nHasNextVerify") == 1) {
    std::int64_t next = ack.getInt("m_nQuestID");
    if (next != id_) {
      // Parameter and id are replaced before showQuestion, which finds the panel through id_; the
      // result just given waits for drawMarks to append it.
      par_ = decodePar(ack.getString("m_strQuestPar"));
      id_ = next;
      waitingResult_ = right ? 0 : -1;
      showQuestion();
      drawMarks();
      if (!question::knownId(id_)) {
        if (!failedShown_ && services_.showVerifyFailedAlert) services_.showVerifyFailedAlert();
        failedShown_ = true;
        return;
      }
    }
    if (right) ToolKitScreens::TOAST(fw_, kRightAnswer);
    else ToolKitScreens::showErrorTip(fw_, ack.getInt("m_nRetCode", -1));
    return;
  }
  if (right) {
    ToolKitScreens::TOAST(fw_, kPassed);
    // Copied out because the delayed message runs after the dialog closes and may outlive it; the
    // closure holds the bus alone, which must still exist by then.
    MsgEvent* bus = services_.bus;
    closeDialog();
    if (bus) fw_.delayDoSomething([bus] { bus->sendMsg(MSG_PHONE_BINGDING_TPIS); }, kBindingTipDelay);
  } else {
    if (services_.showVerifyFailedAlert) services_.showVerifyFailedAlert();
  }
}

VerifyDialogServices VerifyDialogServices::of(AppContext& ctx) {
  VerifyDialogServices s;
  // The closures hold this pointer, so the context must outlive the dialog. Controller and network
  // are looked up when called and may be null.
  AppContext* c = &ctx;
  s.bus = &ctx.bus;
  s.sendVerifyStr = [c](const std::string& answer) {
    if (c->globals.GlobalVerifyController) c->globals.GlobalVerifyController->sendVerifyStr(answer);
  };
  s.showVerifyFailedAlert = [c] { FreezeVerifyController::showVerifyFailedAlert(*c); };
  s.exitApp = [c] {
    if (c->network) c->network->dispatcher().onExitApp();
  };
  return s;
}

void registerQuestionViews(ViewRegistry& registry, AppContext& ctx) {
  AppContext* c = &ctx;
  registry.registerView(QuestionVerifyDialog::kModule, [c](const engine::Value& params) {
    return QuestionVerifyDialog::fromParams(*c->uiFramework, VerifyDialogServices::of(*c), params);
  });
  // The framework is dereferenced here at once, so it must be set before registration.
  registerQuestionPickUpView(registry, *ctx.uiFramework);
}

}  // namespace hall
