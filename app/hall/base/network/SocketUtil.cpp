#include "app/hall/base/network/SocketUtil.h"

#include "app/hall/base/util/MsgEvent.h"
#include "engine/base/Log.h"

namespace hall {

std::shared_ptr<SocketUtil> SocketUtil::create(Deps deps, ConnectionId id, std::string ip, std::uint16_t port,
                                               bool retryConnect) {
  std::shared_ptr<SocketUtil> self(new SocketUtil(std::move(deps), std::move(id), std::move(ip), port));
  self->socket_ = SocketTCP::create(self->deps_.env, self->ip_, port, retryConnect);
  // Weak: the socket must not keep its wrapper alive, and a wrapper that
  // is gone hears nothing more.
  std::weak_ptr<SocketUtil> weak = self;
  auto status = [weak](const SocketTCPEvent& e) {
    if (auto s = weak.lock()) s->onServerStatus(e);
  };
  for (auto name : {SocketTCP::EVENT_CONNECTED, SocketTCP::EVENT_CLOSE, SocketTCP::EVENT_CLOSED,
                    SocketTCP::EVENT_CONNECT_FAILURE})
    self->socket_->addEventListener(name, status);
  self->socket_->addEventListener(SocketTCP::EVENT_DATA, [weak](const SocketTCPEvent& e) {
    if (auto s = weak.lock()) s->onServerData(e);
  });
  return self;
}

SocketUtil::SocketUtil(Deps deps, ConnectionId id, std::string ip, std::uint16_t port)
    : deps_(std::move(deps)), id_(std::move(id)), ip_(std::move(ip)), port_(port), dataSvrBuf_(deps_.protocol) {
  engine::log::print("create a SocketUtil to connect to : ", ip_, port_);
}

void SocketUtil::connect() {
  if (socket_) socket_->connect();
}

SendResult SocketUtil::send(std::string_view name, const engine::Value::List& values) {
  if (!state_) {
    engine::log::error("[ERROR] connection is broken ! ", id_.text(), ip_, port_);
    return SendResult::NotConnected;
  }
  auto frame = dataSvrBuf_.createPacket(name, values);
  if (!frame) return SendResult::Failed;
  auto written = socket_ ? socket_->send(*frame) : std::nullopt;
  if (!written) {
    engine::log::print("ret ! ", "nil");
    return SendResult::Failed;
  }
  engine::log::print("ret ! ", *written);
  return SendResult::Ok;
}

std::optional<std::string> SocketUtil::makePacket(std::string_view name, const engine::Value::List& values,
                                                  bool withLength) const {
  return dataSvrBuf_.makePacket(name, values, withLength);
}

std::vector<DecodedMessage> SocketUtil::parseByteStringPackets(std::string_view bytes) const {
  return dataSvrBuf_.parseByteStringPackets(bytes);
}

void SocketUtil::disconnect() {
  if (!state_) return;
  state_ = false;
  if (socket_) socket_->disconnect();
}

void SocketUtil::close() {
  if (auto socket = socket_) {
    isPassiveness_ = false;
    socket->close();
    socket_.reset();
  }
  state_ = false;
}

void SocketUtil::reconnect() {
  state_ = false;
  if (socket_) socket_->connect();
}

void SocketUtil::onServerStatus(const SocketTCPEvent& event) {
  // The listener may close this wrapper's last owner away.
  auto self = shared_from_this();
  engine::log::print("SocketUtil:onServerStatus: ", event.name, event.socket.host(), event.socket.port());
  if (event.name == SocketTCP::EVENT_CLOSE) {
    state_ = false;
  } else {
    state_ = event.socket.isConnected();
    // Bytes of an earlier connection are never joined to this one.
    if (event.name == SocketTCP::EVENT_CONNECTED) dataSvrBuf_.init();
  }
  deps_.bus.sendMsg(MSG_SOCKET_CONNECTION_EVENT, id_.toValue(), std::string(event.name));
  if (deps_.onStatus) deps_.onStatus(*this, event.name);
}

void SocketUtil::onServerData(const SocketTCPEvent& event) {
  auto self = shared_from_this();
  // Frames are cut without decoding and each is decoded as it is delivered.
  // Handlers may send or close connections; every frame cut is delivered.
  const CutResult& cut = dataSvrBuf_.cut(event.data, kMaxFramesPerPoll);
  const bool protocolError = cut.protocolError;
  const std::string error = protocolError ? cut.error : std::string();
  const bool more = cut.more;
  const std::size_t frames = cut.frames.size();
  for (const FrameSlice& frame : cut.frames) {
    // Decoded into the last frame's message (its storage is reused); taken
    // out meanwhile, so a handler that makes this connection read again
    // decodes into a message of its own.
    DecodedMessage m = std::move(received_);
    if (dataSvrBuf_.decodeInto(frame, m) && deps_.sink) deps_.sink(id_, m.id, m.msgs);
    // A large frame's buffers are not worth keeping.
    received_ = frame.body.size() <= kKeepDecodedBytes ? std::move(m) : DecodedMessage{};
  }
  if (frames >= kMaxFramesPerPoll || dataSvrBuf_.untraced() > 0)
    engine::log::debug("SocketUtil:", id_.text(), frames, "frames in one poll,", dataSvrBuf_.untraced(),
                       "ids not traced,", more ? "more held for the next poll" : "none held");
  // A flood waits in the codec and the kernel until it has gone out.
  if (socket_.get() == &event.socket) socket_->holdReads(more);
  if (protocolError && socket_.get() == &event.socket && socket_->isConnected()) socket_->drop(error);
}

}  // namespace hall
