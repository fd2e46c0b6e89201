// The player the scripts announce to the attribution core: the publisher account id and the
// character id (may be empty).
#pragma once

#include <memory>
#include <string>
#include <utility>

namespace attribution {

class PemvoPlayer {
 public:
  PemvoPlayer() = default;
  explicit PemvoPlayer(std::string pemvoID) : PemvoID(std::move(pemvoID)) {}
  static std::shared_ptr<PemvoPlayer> Create(std::string pemvoID, std::string charId) {
    auto p = std::make_shared<PemvoPlayer>(std::move(pemvoID));
    p->charId = std::move(charId);
    return p;
  }

  void SetCharId(std::string id) { charId = std::move(id); }
  const std::string& GetPemvoID() const { return PemvoID; }
  const std::string& GetCharId() const { return charId; }

  std::string PemvoID;
  std::string charId;
};

}  // namespace attribution
