// pack: builds the hot-update content of a content source tree (see content_packer.h).
//
//   pack --source DIR --out DIR [--app-content DIR] [--platform Android] [--dry-run]
//        [--key KEY16] [--head HEAD3] [--sign-key PRIVATE.pem]
//   pack --books DIR --cdn-out DIR [--dry-run]     the book catalogue and books (book_packer.h)
//   pack --new-signing-key PRIVATE.pem PUBLIC.pem
//
// --sign-key signs the four manifests (Ed25519); the app checks them with the public key
// (AMORVALE_MANIFEST_PUBLIC_KEY). --new-signing-key writes a fresh key pair (the private key
// readable by its owner only).
//
// The scrambling key and head default to the app's settings (AppConfig, which also reads
// AMORVALE_ENCRYPT_KEY / AMORVALE_ENCRYPT_HEAD); they are never printed.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "core/AppConfig.h"
#include "core/Utf16.h"
#include "content/ManifestSignature.h"
#include "content/ScriptScramble.h"
#include "tools/pack/book_packer.h"
#include "tools/pack/content_packer.h"

namespace {

int Usage(const char* why) {
  if (why) std::fprintf(stderr, "pack: %s\n", why);
  std::fprintf(stderr,
               "usage: pack --source DIR --out DIR [--app-content DIR] [--platform NAME] [--dry-run]\n"
               "            [--key KEY16] [--head HEAD3] [--sign-key PRIVATE.pem]\n"
               "       pack --books DIR --cdn-out DIR [--dry-run]\n"
               "       pack --new-signing-key PRIVATE.pem PUBLIC.pem\n");
  return 2;
}

bool WriteKeyFile(const std::string& path, const std::string& text, mode_t mode) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) {
    std::fprintf(stderr, "pack: cannot create %s (it must not exist yet): %s\n", path.c_str(), std::strerror(errno));
    return false;
  }
  const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  return ::close(fd) == 0 && ok;
}

int NewSigningKey(const std::string& privatePath, const std::string& publicPath) {
  auto pair = content::ManifestSignature::Generate();
  if (!pair) {
    std::fprintf(stderr, "pack: no key pair could be made\n");
    return 1;
  }
  if (!WriteKeyFile(privatePath, pair->privatePem, 0600) || !WriteKeyFile(publicPath, pair->publicPem, 0644)) return 1;
  std::printf("pack: signing key %s, public key %s\n", privatePath.c_str(), publicPath.c_str());
  return 0;
}

}  // namespace

// Prints what a build changed; 0, or 1 with the error.
int Report(const pack::PackResult& r, bool dryRun) {
  if (!r.ok) {
    std::fprintf(stderr, "pack: %s\n", r.error.c_str());
    return 1;
  }
  for (auto& c : r.changes) {
    const char* mark = c.kind == pack::FileChange::Added     ? "+"
                       : c.kind == pack::FileChange::Changed ? "~"
                       : c.kind == pack::FileChange::Removed ? "-"
                                                             : nullptr;
    if (mark) std::printf("%s %s\n", mark, c.path.c_str());
  }
  std::printf("pack: %d added, %d changed, %d removed, %d unchanged%s\n", r.Count(pack::FileChange::Added),
              r.Count(pack::FileChange::Changed), r.Count(pack::FileChange::Removed), r.Count(pack::FileChange::Unchanged),
              dryRun ? " (dry run: nothing written)" : "");
  return 0;
}

int PackBooks(int argc, char** argv) {
  pack::BookPackOptions o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--dry-run") {
      o.dryRun = true;
    } else if ((a == "--books" || a == "--cdn-out") && i + 1 < argc) {
      (a == "--books" ? o.source : o.out) = argv[++i];
    } else {
      return Usage(("unknown or incomplete argument " + a + " (with --books: --cdn-out DIR, --dry-run)").c_str());
    }
  }
  if (o.source.empty() || o.out.empty()) return Usage("--books and --cdn-out go together");
  return Report(pack::PackBooks(o), o.dryRun);
}

int main(int argc, char** argv) {
  if (argc >= 2 && std::string(argv[1]) == "--new-signing-key") {
    if (argc != 4) return Usage("--new-signing-key needs PRIVATE.pem and PUBLIC.pem");
    return NewSigningKey(argv[2], argv[3]);
  }
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--books") == 0) return PackBooks(argc, argv);
  pack::PackOptions o;
  app::AppConfig::ApplyEnvironmentOverrides();
  o.key.assign(app::AppConfig::EncryptKey.begin(), app::AppConfig::EncryptKey.end());
  o.head.assign(app::AppConfig::EncryptHead.begin(), app::AppConfig::EncryptHead.end());
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    const char* v = nullptr;
    if (a == "--dry-run") {
      o.dryRun = true;
    } else if (a == "--help" || a == "-h") {
      return Usage(nullptr), 0;
    } else if (a == "--sign-key") {
      if (!(v = value())) return Usage("missing value after --sign-key");
      std::ifstream in(v, std::ios::binary);
      std::ostringstream text;
      text << in.rdbuf();
      if (!in) {
        std::fprintf(stderr, "pack: cannot read the signing key %s\n", v);
        return 1;
      }
      o.signKey = text.str();
    } else if (a == "--source" || a == "--out" || a == "--app-content" || a == "--platform" || a == "--key" || a == "--head") {
      if (!(v = value())) return Usage(("missing value after " + a).c_str());
      if (a == "--source") o.source = v;
      else if (a == "--out") o.out = v;
      else if (a == "--app-content") o.appContent = v;
      else if (a == "--platform") o.platform = v;
      else if (a == "--key") o.key = app::Utf8ToUtf16(v);
      else o.head = app::Utf8ToUtf16(v);
    } else {
      return Usage(("unknown argument " + a).c_str());
    }
  }
  if (o.source.empty() || o.out.empty()) return Usage("--source and --out are required");
  std::string why;
  if (!content::IsUsableScrambleKey(o.key, o.head, &why)) {
    std::fprintf(stderr, "pack: %s\n", why.c_str());
    return 1;
  }
  return Report(pack::Pack(o), o.dryRun);
}
