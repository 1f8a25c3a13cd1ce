// Design tables, CSV and the code pages: the table reader (through a file,
// as the client reads it) and its lookups, the CSV reader, and GBK <-> UTF-8,
// whose UTF-8 side is always valid.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>

#include "app/hall/base/util/ConfigUtil.h"
#include "engine/platform/FileUtils.h"
#include "fuzz/FuzzCatalogue.h"

// The first byte modulo 3 picks a reader and the rest is its input: code page conversion, CSV, or
// a design table read from disk. An exception from the CSV or table reader counts as a refusal,
// not a failure. The folder and file helper are kept across inputs, while the table file is
// rewritten each time.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = (fuzz::Catalogue::quiet(), true);
  (void)quiet;
  if (size < 1) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] % 3) {
    case 0: {
      std::string utf8 = hall::A2U(text);
      fuzz::check(fuzz::validUtf8(utf8));
      (void)hall::U2A(utf8);
      (void)hall::U2A(text);
      break;
    }
    case 1:
      try {
        (void)hall::fromCSV(text);
      } catch (const std::exception&) {
      }
      break;
    default: {
      static const std::string root = fuzz::scratchDir() + "design/";
      static engine::FileUtils* files = [] {
        // Opening an output stream creates no folders, so this one must exist before the first
        // write.
        engine::FileUtils::createDirectories(root + "app/hall/config/design/");
        auto* f = new engine::FileUtils(HALL_PACKAGE_DIR, fuzz::scratchDir());
        f->setSearchPaths({root});
        return f;
      }();
      static hall::FuncOpenList openList;
      // The temporary stream closes at the end of the statement, so the bytes are flushed before
      // fromDesign reads them.
      std::ofstream(root + "app/hall/config/design/fuzz.json", std::ios::binary | std::ios::trunc)
          .write(text.data(), static_cast<std::streamsize>(text.size()));
      hall::ConfigUtil util(*files, openList, 102, false);
      try {
        auto table = util.fromDesign("fuzz");
        if (table && table->isRecord())
          for (const auto& row : table->asRecord()) fuzz::check(table->find(row.key) != nullptr);
      } catch (const std::exception&) {
      }
    }
  }
  return 0;
}
