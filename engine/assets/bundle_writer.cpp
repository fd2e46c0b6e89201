#include "engine/assets/bundle_writer.h"

#include <sys/stat.h>
#include <zip.h>

#include <cstdio>

namespace eng {

bool BundleWriter::Write(const std::string& path, std::string* error) const {
  auto fail = [&](const std::string& why, zip_t* z) {
    if (error) *error = "cannot write bundle " + path + ": " + why;
    if (z) zip_discard(z);
    std::remove(path.c_str());
    return false;
  };
  int code = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (!z) {
    zip_error_t ze;
    zip_error_init_with_code(&ze, code);
    std::string why = zip_error_strerror(&ze);
    zip_error_fini(&ze);
    return fail(why, nullptr);
  }
  for (const auto& [name, data] : entries_) {
    zip_source_t* src = zip_source_buffer(z, data.empty() ? nullptr : data.data(), data.size(), 0);
    if (!src) return fail(zip_strerror(z), z);
    const zip_int64_t idx = zip_file_add(z, name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (idx < 0) {
      zip_source_free(src);
      return fail(name + ": " + zip_strerror(z), z);
    }
    const auto i = static_cast<zip_uint64_t>(idx);
    if (zip_set_file_compression(z, i, ZIP_CM_DEFLATE, 9) != 0 || zip_file_set_dostime(z, i, 0, 0x21, 0) != 0 ||
        zip_file_set_external_attributes(z, i, 0, ZIP_OPSYS_UNIX, static_cast<zip_uint32_t>(S_IFREG | 0644) << 16) != 0)
      return fail(name + ": " + zip_strerror(z), z);
  }
  if (zip_close(z) != 0) return fail(zip_strerror(z), z);
  if (entries_.empty()) {
    // libzip writes nothing for an empty archive: write the bare end record ourselves.
    static const unsigned char kEmpty[22] = {0x50, 0x4b, 0x05, 0x06};
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(kEmpty, 1, sizeof kEmpty, f) != sizeof kEmpty) {
      if (f) std::fclose(f);
      return fail("cannot write the empty archive", nullptr);
    }
    std::fclose(f);
  }
  return true;
}

}  // namespace eng
