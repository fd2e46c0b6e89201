#include "engine/assets/zip_archive.h"

#include <zip.h>

namespace eng {

ZipArchive::~ZipArchive() {
  if (zip_) zip_discard(zip_);
}

std::unique_ptr<ZipArchive> ZipArchive::Open(const std::string& path, std::string& error, uint64_t maxInflatedBytes) {
  int code = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
  if (!z) {
    zip_error_t ze;
    zip_error_init_with_code(&ze, code);
    error = std::string("cannot open as a zip archive: ") + zip_error_strerror(&ze);
    zip_error_fini(&ze);
    return nullptr;
  }
  std::unique_ptr<ZipArchive> archive(new ZipArchive());
  archive->zip_ = z;
  const zip_int64_t count = zip_get_num_entries(z, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    if (zip_stat_index(z, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW, &st) == 0 && (st.valid & ZIP_STAT_SIZE)) {
      // Folder entries count too: a forged one may announce anything.
      archive->inflatedBytes_ += st.size;
      if (st.size > maxInflatedBytes || archive->inflatedBytes_ > maxInflatedBytes) {
        error = "its entries inflate to more than " + std::to_string(maxInflatedBytes) + " bytes";
        return nullptr;
      }
    }
    const char* name = zip_get_name(z, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    if (!name) continue;
    std::string n(name);
    if (n.empty() || n.back() == '/') continue;
    archive->names_.push_back(std::move(n));
  }
  return archive;
}

std::optional<Bytes> ZipArchive::Read(const std::string& name, std::string& error) const {
  std::lock_guard lock(mutex_);
  zip_stat_t st;
  zip_file_t* f = nullptr;
  if (zip_stat(zip_, name.c_str(), ZIP_FL_ENC_RAW, &st) == 0 && (st.valid & ZIP_STAT_INDEX))
    f = zip_fopen_index(zip_, st.index, 0);
  if (!f) {
    error = "no entry " + name + ": " + zip_strerror(zip_);
    return std::nullopt;
  }
  const uint64_t announced = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
  Bytes out;
  uint8_t chunk[64 * 1024];
  for (;;) {
    const zip_int64_t n = zip_fread(f, chunk, sizeof chunk);
    if (n < 0) {
      error = "entry " + name + " is damaged: " + zip_file_strerror(f);
      zip_fclose(f);
      return std::nullopt;
    }
    if (n == 0) break;
    if (out.size() + static_cast<uint64_t>(n) > kMaxEntryBytes) {
      error = "entry " + name + " is larger than " + std::to_string(kMaxEntryBytes) + " bytes";
      zip_fclose(f);
      return std::nullopt;
    }
    if (out.size() + static_cast<uint64_t>(n) > announced) {
      error = "entry " + name + " inflates beyond the " + std::to_string(announced) + " bytes it announces";
      zip_fclose(f);
      return std::nullopt;
    }
    out.insert(out.end(), chunk, chunk + n);
  }
  // zip_fclose reports a CRC mismatch found at the end of the data.
  if (zip_fclose(f) != 0) {
    error = "entry " + name + " failed its checksum";
    return std::nullopt;
  }
  return out;
}

}  // namespace eng
