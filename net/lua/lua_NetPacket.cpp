// The records that cross from the socket threads to the scripts' side, for scripts: NetNotify
// (a status), NetPacketHeader and NetPacket (a received message), and the two locked queues of the
// script client (SimpleClient.m_receivePackage, SimpleClient.m_netNotify) as
// ThreadSafeQueueNetPacket and ThreadSafeQueueNetNotify: Count, Enqueue, Dequeue (nil when empty),
// Peek (an error when empty), Clear, CopyToArray.
#include "net/NetNotify.h"
#include "net/NetPacket.h"
#include "net/ThreadSafeQueue.h"
#include "lua/binder/binder.h"
#include "net/lua/NetBindings.h"

namespace shell_lua {

namespace {

template <class T>
void OpenQueue(lua::Binder& binder, const char* name) {
  using Q = net::ThreadSafeQueue<T>;
  binder.Class<Q>(name)
      .template Static<[] { return std::make_shared<Q>(); }>("New")
      .template ReadOnly<[](const Q& q) { return static_cast<int64_t>(q.Count()); }>("Count")
      .template Method<[](Q& q, const T& item) { q.Enqueue(item); }>("Enqueue")
      .template Method<[](Q& q) { return q.Dequeue(); }>("Dequeue")
      .template Method<[](const Q& q) { return q.Peek(); }>("Peek")
      .template Method<&Q::Clear>("Clear")
      .template Method<[](const Q& q) { return q.CopyToArray(); }>("CopyToArray");
}

}  // namespace

void OpenNetPacket(lua::Binder& binder) {
  using net::NetNotify;
  using net::NetPacket;
  using net::NetPacketHeader;
  binder.Class<NetNotify>("NetNotify")
      .Static<[](int32_t status) { return NetNotify(static_cast<net::ConnectionStatus>(status)); }>("New")
      .Property<[](const NetNotify& n) { return static_cast<int32_t>(n.status); },
                [](NetNotify& n, int32_t s) { n.status = static_cast<net::ConnectionStatus>(s); }>("status");

  binder.Class<NetPacketHeader>("NetPacketHeader")
      .Static<[](std::optional<uint32_t> type, std::optional<int32_t> len) {
        return NetPacketHeader(type.value_or(0), len.value_or(0));
      }>("New")
      .Property<&NetPacketHeader::magic>("magic")
      .Property<&NetPacketHeader::origin>("origin")
      .Property<&NetPacketHeader::reserved>("reserved")
      .Property<&NetPacketHeader::type>("type")
      .Property<&NetPacketHeader::para>("para")
      .Property<&NetPacketHeader::packetlen>("packetlen")
      .Property<&NetPacketHeader::md5Code>("md5Code")
      .Property<&NetPacketHeader::time>("time");

  binder.Class<NetPacket>("NetPacket")
      .Static<[](std::optional<NetPacketHeader> header) { return header ? NetPacket(*header) : NetPacket(); }>("New")
      .Property<&NetPacket::header>("header")
      .Property<&NetPacket::dataBytes>("dataBytes");

  OpenQueue<NetPacket>(binder, "ThreadSafeQueueNetPacket");
  OpenQueue<NetNotify>(binder, "ThreadSafeQueueNetNotify");
}

}  // namespace shell_lua
