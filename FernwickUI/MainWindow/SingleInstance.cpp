#include "FernwickUI/MainWindow/SingleInstance.h"

#include "FernwickCore/Platform/Environment.h"

#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace fernwick::ui {
namespace {

constexpr QByteArrayView kRequest = "activate";
constexpr QByteArrayView kAnswer = "ok\n";
// A request is one short line; a peer that sends more is not a later start of this program.
constexpr qsizetype kMaxRequestBytes = 4096;
// A later start sends its line at once: a peer silent for this long is dropped.
constexpr int kIoTimeoutMs = 1000;
// Later starts waiting to be heard at one time; more are dropped as they come.
constexpr std::size_t kMaxPeers = 16;
constexpr int kBacklog = 64;
constexpr auto kRetryPause = std::chrono::milliseconds(50);
constexpr int kRelistenPauseMs = 200;
// Names tried in one folder when something other than a socket is kept under the first.
constexpr int kNamesPerFolder = 4;

bool fitsAddress(const std::filesystem::path& socket) {
    return socket.native().size() < sizeof(sockaddr_un::sun_path);
}

sockaddr_un addressOf(const std::filesystem::path& socket) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socket.c_str(), socket.native().size());
    return address;
}

// unix(7): SO_PEERCRED gives the user of the process at the other end (for a listening socket,
// the one that called listen()).
bool isPeerOfThisUser(int fd) {
    ucred peer{};
    socklen_t size = sizeof(peer);
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof(peer) &&
           peer.uid == ::geteuid();
}

// Waits for `events` on `fd` until `deadline`; false on a time-out or an error.
bool waitFor(int fd, short events, std::chrono::steady_clock::time_point deadline) {
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd entry{fd, events, 0};
        const int ready = ::poll(&entry, 1, static_cast<int>(std::max<long>(0, left.count())));
        if (ready > 0) {
            return (entry.revents & events) != 0;
        }
        if (ready == 0 || errno != EINTR) {
            return false;
        }
    }
}

// A socket listening at `socket`, or none. The lock is held, so a socket already there is one
// a crashed copy (or this one, before) left behind; anything else there is kept.
UniqueFd listeningSocket(const std::filesystem::path& socket) {
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    struct stat left {};
    if (::lstat(socket.c_str(), &left) == 0 && S_ISSOCK(left.st_mode)) {
        ::unlink(socket.c_str());
    }
    const sockaddr_un address = addressOf(socket);
    if (!fd ||
        ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        return {};
    }
    if (::listen(fd.get(), kBacklog) != 0) {
        ::unlink(socket.c_str());
        return {};
    }
    return fd;
}

// Hands `request` to the copy listening on `socket`; true once a copy of this user answered.
bool forward(const std::filesystem::path& socket, const QByteArray& request) {
    if (socket.empty() || !fitsAddress(socket) ||
        !SingleInstance::isPrivateFolder(socket.parent_path())) {
        return false;
    }
    const UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    const sockaddr_un address = addressOf(socket);
    // A local connect either completes at once or fails (EAGAIN: the backlog is full).
    if (!fd ||
        ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        return false;
    }
    if (!isPeerOfThisUser(fd.get())) {
        return false; // someone else's socket: it hears nothing, the start token least of all
    }
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kIoTimeoutMs);
    for (qsizetype sent = 0; sent < request.size();) {
        const ssize_t written =
            ::send(fd.get(), request.constData() + sent,
                   static_cast<std::size_t>(request.size() - sent), MSG_NOSIGNAL);
        if (written > 0) {
            sent += written;
            continue;
        }
        const bool again = written < 0 && (errno == EAGAIN || errno == EINTR);
        if (!again || !waitFor(fd.get(), POLLOUT, deadline)) {
            return false;
        }
    }
    QByteArray answer;
    while (answer.size() < kAnswer.size()) {
        char buffer[8];
        const ssize_t got = ::recv(fd.get(), buffer, sizeof(buffer), 0);
        if (got > 0) {
            answer.append(buffer, got);
            continue;
        }
        const bool again = got < 0 && (errno == EAGAIN || errno == EINTR);
        if (!again || !waitFor(fd.get(), POLLIN, deadline)) {
            return false;
        }
    }
    return answer.startsWith(kAnswer);
}

} // namespace

SingleInstance::SingleInstance(std::filesystem::path lockFolder,
                               std::vector<std::filesystem::path> socketFolders, QObject* parent)
    : QObject(parent), m_lock(std::move(lockFolder)), m_socketFolders(std::move(socketFolders)),
      m_socketCheck(new QTimer(this)) {
    m_socketCheck->setInterval(static_cast<int>(kSocketCheckPeriod.count()));
    connect(m_socketCheck, &QTimer::timeout, this, &SingleInstance::checkSocket);
}

SingleInstance::SingleInstance(const Environment& env, QObject* parent)
    : SingleInstance(lockFolder(env), socketFolders(env), parent) {}

SingleInstance::~SingleInstance() {
    stopListening();
    if (!m_socketPath.empty()) {
        ::unlink(m_socketPath.c_str());
    }
    // m_lock closes last: the lock is released once the socket is gone.
}

std::filesystem::path SingleInstance::lockFolder(const Environment& env) {
    return env.preferencesFile().parent_path();
}

std::vector<std::filesystem::path> SingleInstance::socketFolders(const Environment& env) {
    std::vector<std::filesystem::path> folders;
    if (!env.runtimeFolder.empty()) {
        folders.push_back(env.runtimeFolder);
    }
    folders.push_back("/tmp/tarnbrook-ridar-" + std::to_string(::geteuid()));
    folders.push_back(lockFolder(env));
    return folders;
}

bool SingleInstance::isPrivateFolder(const std::filesystem::path& folder) {
    struct stat info {};
    return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

QString SingleInstance::startupToken() {
    QString token = qEnvironmentVariable("XDG_ACTIVATION_TOKEN");
    return token.isEmpty() ? qEnvironmentVariable("DESKTOP_STARTUP_ID") : token;
}

SingleInstance::Claim SingleInstance::claim(const QString& activationToken,
                                            std::chrono::milliseconds patience) {
    QByteArray request = kRequest.toByteArray();
    if (!activationToken.isEmpty() && !activationToken.contains(QLatin1Char('\n'))) {
        request += ' ' + activationToken.toUtf8();
    }
    request += '\n';
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (true) {
        switch (m_lock.take()) {
        case InstanceLock::State::taken:
            listen();
            m_socketCheck->start();
            return Claim::primary;
        case InstanceLock::State::failed:
            return Claim::unguarded;
        case InstanceLock::State::busy:
            break;
        }
        if (forward(m_lock.recordedSocket(), request)) {
            return Claim::forwarded;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return Claim::unreachable;
        }
        QThread::msleep(static_cast<unsigned long>(kRetryPause.count()));
    }
}

void SingleInstance::listen() {
    stopListening();
    // Named after the lock file, so that copies over other preferences never share a socket.
    const struct stat lock = m_lock.identity();
    const std::string stem =
        "tarnbrook-ridar-" + std::to_string(lock.st_dev) + "-" + std::to_string(lock.st_ino);
    for (const std::filesystem::path& folder : m_socketFolders) {
        ::mkdir(folder.c_str(), 0700);
        if (!isPrivateFolder(folder)) {
            continue;
        }
        // Where something else is kept under the name, another name serves as well: later
        // starts find the socket through the lock's record.
        for (int n = 0; n < kNamesPerFolder && m_socketPath.empty(); ++n) {
            const std::filesystem::path socket =
                folder / (stem + (n == 0 ? std::string() : "-" + std::to_string(n)) + ".socket");
            UniqueFd fd = fitsAddress(socket) ? listeningSocket(socket) : UniqueFd();
            if (!fd) {
                continue;
            }
            struct stat bound {};
            ::lstat(socket.c_str(), &bound);
            m_boundDevice = bound.st_dev;
            m_boundInode = bound.st_ino;
            m_listener = std::move(fd);
            m_socketPath = socket;
            m_listening = new QSocketNotifier(m_listener.get(), QSocketNotifier::Read, this);
            connect(m_listening, &QSocketNotifier::activated, this, &SingleInstance::acceptPeers);
        }
        if (!m_socketPath.empty()) {
            break;
        }
    }
    if (!m_lock.record(m_socketPath)) {
        qWarning("Tarnbrook Ridar: cannot write %s: %s", lockPath().c_str(), std::strerror(errno));
    }
    if (m_socketPath.empty() && !m_withoutSocket) {
        // Still the only copy (the lock says so); later starts just cannot bring it forward
        // until a socket can be made again (checkSocket tries).
        qWarning("Tarnbrook Ridar: no private folder for a socket; later starts cannot reach "
                 "this copy.");
    }
    m_withoutSocket = m_socketPath.empty();
}

void SingleInstance::setSocketCheckPeriod(std::chrono::milliseconds period) {
    m_socketCheck->setInterval(static_cast<int>(period.count()));
}

void SingleInstance::stopAnswering() {
    m_socketCheck->stop();
    stopListening();
}

void SingleInstance::checkSocket() {
    // Removed (a cleaner of /tmp), another socket bound at its path since, or its folder no
    // longer private: later starts would find nobody there or refuse to talk, so this copy
    // listens again and records where. With none made before, it tries again.
    struct stat now {};
    const bool ours = !m_socketPath.empty() && ::lstat(m_socketPath.c_str(), &now) == 0 &&
                      S_ISSOCK(now.st_mode) && now.st_dev == m_boundDevice &&
                      now.st_ino == m_boundInode;
    bool listenAgain = !ours || !isPrivateFolder(m_socketPath.parent_path());
    // The lock file removed (with its folder, perhaps) or another file under its name: a later
    // start would make a new one and run beside this copy. This copy locks the file at the path
    // again and listens under a name made from it, recording it there. Where another copy holds
    // that file already, later starts reach that one: this one stops answering and leaves the
    // record alone. A lock that cannot be made now is tried again at the next check.
    if (!m_lock.isHeldAtItsPath()) {
        switch (m_lock.retake()) {
        case InstanceLock::State::taken:
            listenAgain = true;
            break;
        case InstanceLock::State::busy:
            qWarning("Tarnbrook Ridar: another copy holds %s now; this copy no longer answers "
                     "later starts.",
                     lockPath().c_str());
            stopAnswering();
            if (ours) {
                ::unlink(m_socketPath.c_str());
            }
            m_socketPath.clear();
            return;
        case InstanceLock::State::failed:
            break;
        }
    }
    if (!listenAgain) {
        return;
    }
    if (ours) {
        ::unlink(m_socketPath.c_str());
    }
    m_socketPath.clear();
    listen();
}

void SingleInstance::stopListening() {
    delete m_listening;
    m_listening = nullptr;
    m_listener.reset();
    for (auto& [id, peer] : m_peers) {
        delete peer.notifier;
    }
    m_peers.clear();
}

void SingleInstance::acceptPeers() {
    while (true) {
        UniqueFd fd(::accept4(m_listener.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!fd) {
            const int error = errno;
            if (error == EAGAIN || error == EINTR || error == ECONNABORTED || error == EPROTO) {
                return;
            }
            // Out of descriptors or memory (accept(2): EMFILE, ENFILE, ENOBUFS, ENOMEM): the
            // listener stays, but rests a moment; anything else: it is made again.
            const bool rest =
                error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
            m_listening->setEnabled(false);
            QTimer::singleShot(kRelistenPauseMs, this, [this, rest] {
                if (rest && m_listening != nullptr) {
                    m_listening->setEnabled(true);
                } else {
                    ::unlink(m_socketPath.c_str());
                    m_socketPath.clear();
                    listen();
                }
            });
            return;
        }
        if (!isPeerOfThisUser(fd.get()) || m_peers.size() >= kMaxPeers) {
            continue; // closed unheard
        }
        const std::uint64_t id = m_nextPeer++;
        Peer& peer = m_peers[id];
        peer.notifier = new QSocketNotifier(fd.get(), QSocketNotifier::Read, this);
        peer.fd = std::move(fd);
        connect(peer.notifier, &QSocketNotifier::activated, this, [this, id] { readPeer(id); });
        QTimer::singleShot(kIoTimeoutMs, peer.notifier, [this, id] { dropPeer(id); });
        readPeer(id);
    }
}

void SingleInstance::readPeer(std::uint64_t id) {
    const auto found = m_peers.find(id);
    if (found == m_peers.end()) {
        return;
    }
    Peer& peer = found->second;
    while (!peer.received.contains('\n')) {
        char buffer[512];
        const ssize_t got = ::recv(peer.fd.get(), buffer, sizeof(buffer), 0);
        if (got < 0 && (errno == EAGAIN || errno == EINTR)) {
            return; // more comes later, or the time-out drops it
        }
        if (got <= 0 || peer.received.size() + got > kMaxRequestBytes) {
            dropPeer(id);
            return;
        }
        peer.received.append(buffer, got);
    }
    const QByteArray line = peer.received.first(peer.received.indexOf('\n')).trimmed();
    const qsizetype space = line.indexOf(' ');
    const bool asked = line.first(space < 0 ? line.size() : space) == kRequest;
    if (asked) {
        (void)::send(peer.fd.get(), kAnswer.data(), static_cast<std::size_t>(kAnswer.size()),
                     MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    dropPeer(id);
    if (asked) {
        emit activationRequested(space < 0 ? QString() : QString::fromUtf8(line.mid(space + 1)));
    }
}

void SingleInstance::dropPeer(std::uint64_t id) {
    const auto found = m_peers.find(id);
    if (found == m_peers.end()) {
        return;
    }
    // Deleted later: this may run inside that notifier's own signal.
    found->second.notifier->setEnabled(false);
    found->second.notifier->deleteLater();
    m_peers.erase(found);
}

} // namespace fernwick::ui
