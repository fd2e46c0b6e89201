// Detached Ed25519 signatures of the hot-update manifests. The content build signs each of the
// four manifests with the publisher's private key and serves the signature beside it, as
// "<manifest>.sig" (the 64 signature bytes in base64, one line). When the app is configured with
// the matching public key, the update flow fetches and checks each signature before it stores a
// manifest; without a key (the default) manifests are taken as they are, as before.
//
// Keys as text: a PEM block ("-----BEGIN PUBLIC KEY-----" / "PRIVATE KEY"), or the raw 32 key
// bytes in base64. The private key never leaves the content build.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace content {

class ManifestSignature {
 public:
  static constexpr std::string_view kSuffix = ".sig";

  // The public key the update flow verifies with; empty (the default): no verification.
  static bool SetPublicKey(std::string_view keyText, std::string* error = nullptr);
  static void ClearPublicKey();
  static bool Enabled();
  // Reads AMORVALE_MANIFEST_PUBLIC_KEY (the key text, or a path to a file holding it) when set;
  // false (logged) when it is set but unusable.
  static bool ApplyEnvironmentOverride();

  // Whether `signatureText` (base64) is a valid signature of `data` under the configured public
  // key. False (with `error`) when there is no key, the text is not a signature, or it does not
  // match.
  static bool Verify(std::string_view data, std::string_view signatureText, std::string* error = nullptr);
  // The same under a given public key.
  static bool VerifyWith(std::string_view publicKeyText, std::string_view data, std::string_view signatureText,
                         std::string* error = nullptr);

  // The signature text of `data` under a private key (the content build); none (with `error`) when
  // the key does not load.
  static std::optional<std::string> Sign(std::string_view privateKeyText, std::string_view data,
                                         std::string* error = nullptr);

  // A new key pair as PEM texts (tools, tests).
  struct KeyPair {
    std::string privatePem, publicPem;
  };
  static std::optional<KeyPair> Generate();

  static std::string Base64(std::string_view bytes);
  static std::optional<std::string> FromBase64(std::string_view text);
};

}  // namespace content
