// A book's resource list from a hostile server through BookResDownLoadManager: CheckNeedUpdate
// (which prepares the book) and AddZipUpdate on the input, in a scratch data folder with no
// worker running. Whatever the input: no crash, and what was prepared holds together (sizes not
// negative, CheckNeedUpdate's files in "sort_id" order, the total the sum of the sizes).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "content/BookResDownLoadManager.h"
#include "content/ContentEnvLocal.h"
#include "fuzz/content/scratch.h"

namespace {

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "book list: %s\n", what);
    std::abort();
  }
}

void CheckItem(content::BookResDownLoadManager& m, int32_t id, bool sorted) {
  auto item = m.ItemSnapshot(id);
  if (!item) return;
  int64_t total = 0;
  for (size_t i = 0; i < item->filesItem.size(); ++i) {
    const auto& f = item->filesItem[i];
    Check(f->fileSize >= 0, "a negative size");
    total += f->fileSize;
    if (sorted && i > 0) Check(item->filesItem[i - 1]->sortid <= f->sortid, "files out of sort order");
  }
  Check(total == item->downLoadSize, "the total is not the sum of the sizes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static contentfuzz::Scratch scratch("content_booklist_fuzz");
  static content::BookResDownLoadManager books;
  content::env::ClearStore();
  const std::string_view list(reinterpret_cast<const char*>(data), size);
  books.StopDownLoad();  // forgets what the last input prepared
  const bool needed = books.CheckNeedUpdate(1, list, true);
  Check(needed == (books.ItemSnapshot(1) != nullptr), "CheckNeedUpdate's answer and the prepared book disagree");
  CheckItem(books, 1, true);
  books.AddZipUpdate(2, list);
  CheckItem(books, 2, false);
  return 0;
}
