#pragma once

#include "ListenSettings.h"

#include "network/Socket.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// What the panel's listeners share, whatever protocol they speak: the
// listening socket on the address of their settings, the allow-list, one
// thread that serves every client without ever waiting on one, the bounds,
// replies in the order of the requests, and requests handed to the panel's
// thread one at a time. Each client's protocol is a ClientSession.
//
// A connection the server closes for a refusal (the allow-list, the bound
// of clients) or a session's close (a request not ended in time, a block
// too large) ends cleanly: its last bytes, then the end of the stream, and
// what the client still sends meanwhile is read and dropped, until its own
// end or for up to a second, so that closing the socket does not reset the
// connection (a reset makes the client's system drop what it had not read
// yet: the refusal). Such a connection no longer holds a client's place.
// One that reset its connection, or left 64 KiB of replies unread, is
// closed at once.

// The bounds, each with what a client gets for it (the session words it).
struct ListenerLimits {
    int clients = 8;                   // the next one: TooManyClients, then closed
    int waitingCommands = 32;          // in all clients: Submit refuses, never sent
    int firstLineMs = 10000;           // the wait for a request's end (the first line; a block's blank line)
    size_t unreadReplies = 64 * 1024;  // replies a client leaves unread: closed
};

using ServerClock = std::chrono::steady_clock;

class ClientSession;

// What a session may do with its client, on the server's thread.
class ClientContext {
public:
    virtual ~ClientContext() = default;
    // The next reply, in the order of the requests.
    virtual void Reply(std::string text) = 0;
    // A reply whose text is made when its turn comes (after the replies
    // before it), on the server's thread.
    virtual void ReplyWhenDue(std::function<std::string()> render) = 0;
    // Hands `work` to the panel's thread; what it returns is the reply in
    // this place. False, with nothing handed over, when the bound of waiting
    // work is reached.
    virtual bool Submit(std::function<std::string()> work) = 0;
    // Bytes sent between replies, never inside one (events, changes): after
    // every reply already made, before any still being made, so that no
    // change overtakes a reply made before it.
    virtual void Send(const std::string& text) = 0;
    // Closes the connection once every reply is out.
    virtual void CloseWhenAnswered() = 0;
    // "127.0.0.1:50312".
    virtual const std::string& Address() const = 0;
    // The client's number, as NewSession was given it.
    virtual uint64_t Id() const = 0;
    // Every client (this one too), for what one client's request means to
    // the others: Send only.
    virtual void ForEachClient(const std::function<void(ClientSession&, ClientContext&)>& visit) = 0;
};

// One client's protocol. Every call is on the server's thread.
class ClientSession {
public:
    virtual ~ClientSession() = default;
    // The client has just connected.
    virtual void Opened(ClientContext&) {}
    // Bytes from the client.
    virtual void Received(const uint8_t* data, size_t size, ClientContext& client) = 0;
    // When Expired is due; nullopt: never.
    virtual std::optional<ServerClock::time_point> Deadline() const = 0;
    virtual void Expired(ClientContext& client) = 0;
    // The connection is going (the session is destroyed next); the others
    // may be told through ForEachClient.
    virtual void Closed(ClientContext&) {}
};

class ClientServer {
public:
    // Runs work on the panel's thread soon; called from the server's thread,
    // must not wait for the panel.
    using Post = std::function<void(std::function<void()>)>;
    // A session for the client `id` at `address`; `refusal` is what a client
    // beyond the bound of clients gets before it is closed.
    using NewSession = std::function<std::unique_ptr<ClientSession>(uint64_t id, const std::string& address)>;

    ClientServer(Post post, NewSession newSession, std::string refusal,
                 ListenerLimits limits = ListenerLimits());
    ~ClientServer();  // closes every connection and stops the thread
    ClientServer(const ClientServer&) = delete;
    ClientServer& operator=(const ClientServer&) = delete;

    // Listens as `settings` say and starts serving; the system's refusal
    // otherwise (nothing listens then).
    SocketStatus Start(const ListenSettings& settings);
    // Where it listens: "127.0.0.1:4001".
    std::string Where() const;
    uint16_t Port() const;

    // From any thread, under the server's lock: `visit` sees each client's
    // session, and may send to it through its context (Send only).
    void ForEachClient(const std::function<void(ClientSession&, ClientContext&)>& visit);

private:
    struct Core;
    std::shared_ptr<Core> m_core;
};
