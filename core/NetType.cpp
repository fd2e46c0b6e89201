#include "core/NetType.h"

#include <array>
#include <charconv>

namespace app {
namespace {

constexpr std::array<std::string_view, 8> kNames{
    "net_Test_In",      "net_Test_Out",          "net_Test_Anonymous", "net_Test_GooglePreLogin",
    "net_Test_PemvoSDK", "net_Official_PemvoSDK", "net_Test_JS",        "net_Test_ZX",
};

}  // namespace

std::string_view NetTypeName(NetType t) {
  const auto i = static_cast<int32_t>(t);
  return i >= 0 && i < static_cast<int32_t>(kNames.size()) ? kNames[i] : std::string_view();
}

std::optional<NetType> ParseNetType(std::string_view text) {
  for (size_t i = 0; i < kNames.size(); ++i)
    if (kNames[i] == text) return static_cast<NetType>(i);
  int32_t v = 0;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec == std::errc() && p == text.data() + text.size() && !text.empty() && v >= 0 &&
      v < static_cast<int32_t>(kNames.size()))
    return static_cast<NetType>(v);
  return std::nullopt;
}

}  // namespace app
