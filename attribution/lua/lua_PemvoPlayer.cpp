// PemvoPlayer for scripts: PemvoPlayer.New(id), PemvoPlayer.Create(id, charId), its two fields and
// accessors.
#include "attribution/PemvoPlayer.h"
#include "attribution/lua/AttributionBindings.h"
#include "lua/binder/binder.h"

namespace shell_lua {

void OpenPemvoPlayer(lua::Binder& binder) {
  using attribution::PemvoPlayer;
  binder.Class<PemvoPlayer>("PemvoPlayer")
      .Constructor<std::string>()
      .Static<[](std::string id, std::optional<std::string> charId) {
        return PemvoPlayer::Create(std::move(id), charId.value_or(""));
      }>("Create")
      .Method<&PemvoPlayer::SetCharId>("SetCharId")
      .Method<&PemvoPlayer::GetPemvoID>("GetPemvoID")
      .Method<&PemvoPlayer::GetCharId>("GetCharId")
      .Property<&PemvoPlayer::PemvoID>("PemvoID")
      .Property<&PemvoPlayer::charId>("charId");
}

}  // namespace shell_lua
