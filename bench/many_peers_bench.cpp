// Many peers that hold the listening chat window's memory: 200 connect on 127.0.0.1, each looking
// like an old copy (its text begins as a sealed message does), and each sends 4 MiB - 1 byte of
// one message that never ends, then waits without closing. The window keeps at most
// TChatForm::MaxConnections of them and closes the rest as they come. Prints the window's
// resident memory before and after, and its peak, with how many peers were kept. With --proven
// each peer first proves the password with an old copy's join announcement, so the window keeps
// what it sends; without, the window refuses a first message that long from a side that has
// proved nothing. Run by `make bench`; not part of `make test`.
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "chat/main.h"
#include "protocol/old_wire.h"
#include "protocol/texts.h"
#include "tests/support/raw_peer.h"
#include "toolkit/testing/testing.h"

using namespace proto;

namespace {

const std::string Password = "harbor lights";
constexpr int PeerCount = 200;
constexpr std::size_t HeldBytes = (std::size_t{4} << 20) - 1;
// Connections that may wait for the window's accept at once: its listen queue.
constexpr int Wave = 5;

struct TMemory {
  double ResidentMiB = 0, PeakMiB = 0;
};

TMemory Memory() {
  std::ifstream status("/proc/self/status");
  std::string key;
  double kib = 0;
  TMemory memory;
  while (status >> key) {
    if (key == "VmRSS:" && status >> kib) memory.ResidentMiB = kib / 1024;
    if (key == "VmHWM:" && status >> kib) memory.PeakMiB = kib / 1024;
  }
  return memory;
}

// Plain sealed as an old copy seals it.
std::string Sealed(const std::string& Plain) {
  TBlowfish blow(nullptr);
  return SealMessage(blow, Password, Plain).value();
}

// One long line, cut one byte short of HeldBytes + 1: its end never comes.
std::string UnfinishedMessage() {
  std::string wire = Sealed("< many >: " + std::string(HeldBytes, 'm').substr(0, 3'200'000));
  if (wire.size() < HeldBytes) std::abort();
  wire.resize(HeldBytes);
  return wire;
}

struct TPeer {
  int Fd = -1;
  std::size_t Sent = 0;
  bool Refused = false;
};

struct TTally {
  int Whole = 0;    // sent every byte and still open
  int Refused = 0;  // closed by the window
};

// The peers, from a thread of their own: each connects once fewer than Wave connections wait
// beyond the ones the window may keep, writes the message as the window reads, and stays open.
// Ends when every peer has sent all or has been closed by the window.
TTally RunPeers(uint16_t Port, const std::string& Wire, std::vector<TPeer>& Peers,
                std::atomic<bool>& Stop) {
  int next = 0;
  TTally tally;
  while (!Stop) {
    int open = 0, busy = 0;
    for (int i = 0; i < next; ++i) {
      open += !Peers[i].Refused;
      busy += !Peers[i].Refused && Peers[i].Sent < Wire.size();
    }
    while (next < PeerCount && open < TChatForm::MaxConnections + Wave) {
      TPeer& peer = Peers[next++];
      peer.Fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
      const sockaddr_in to = rawpeer::Loopback(Port);
      connect(peer.Fd, reinterpret_cast<const sockaddr*>(&to), sizeof to);
      ++open;
      ++busy;
    }
    if (next == PeerCount && busy == 0) break;
    std::vector<pollfd> watched;
    std::vector<int> which;
    for (int i = 0; i < next; ++i) {
      if (Peers[i].Refused) continue;
      const bool writing = Peers[i].Sent < Wire.size();
      watched.push_back({Peers[i].Fd, static_cast<short>(POLLIN | (writing ? POLLOUT : 0)), 0});
      which.push_back(i);
    }
    poll(watched.data(), watched.size(), 50);
    for (std::size_t k = 0; k < watched.size(); ++k) {
      TPeer& peer = Peers[which[k]];
      bool closed = watched[k].revents & (POLLERR | POLLHUP);
      if (!closed && (watched[k].revents & POLLIN)) {
        char byte;
        closed = recv(peer.Fd, &byte, 1, MSG_PEEK) <= 0;  // the window never sends to them
      }
      if (!closed && (watched[k].revents & POLLOUT)) {
        const ssize_t n =
            send(peer.Fd, Wire.data() + peer.Sent, Wire.size() - peer.Sent, MSG_NOSIGNAL);
        if (n > 0) peer.Sent += static_cast<std::size_t>(n);
        closed = n < 0 && errno != EAGAIN && errno != EWOULDBLOCK;
      }
      if (closed) {
        close(peer.Fd);
        peer.Fd = -1;
        peer.Refused = true;
      }
    }
  }
  for (const TPeer& peer : Peers) {
    tally.Refused += peer.Refused;
    tally.Whole += !peer.Refused && peer.Sent == Wire.size();
  }
  return tally;
}

uint16_t LocalPort(int Fd) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (getsockname(Fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
  if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<sockaddr_in&>(address).sin_port);
  if (address.ss_family == AF_INET6)
    return ntohs(reinterpret_cast<sockaddr_in6&>(address).sin6_port);
  return 0;
}

// The bytes that wait in the kernel on the window's side of its connections: those accepted on
// Port, found among this process's sockets.
long long UnreadOnWindowSide(uint16_t Port) {
  long long unread = 0;
  DIR* fds = opendir("/proc/self/fd");
  if (!fds) return -1;
  while (dirent* entry = readdir(fds)) {
    const int fd = std::atoi(entry->d_name);
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    if (fd <= 2 || fd == dirfd(fds) || LocalPort(fd) != Port ||
        getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0)
      continue;
    int waiting = 0;
    if (ioctl(fd, FIONREAD, &waiting) == 0) unread += waiting;
  }
  closedir(fds);
  return unread;
}

int CountLines(TStrings* Lines, const std::string& Part) {
  int count = 0;
  for (int i = 0; i < Lines->Count(); ++i)
    count += Lines->Strings(i).find(Part) != std::string::npos;
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  tk::InitForTests(argc, argv);
  Application->CreateForm(ChatForm);
  ChatForm->Show();
  ChatPassword = Password;
  ChatNick = "window";
  const uint16_t port = rawpeer::FreePort();
  ChatForm->ServerSocket->SetPort(port);
  ChatForm->ServerSocket->SetActive(true);
  const bool proven = argc > 1 && std::string(argv[1]) == "--proven";
  const std::string wire =
      (proven ? Sealed(JoinAnnouncement("many")) : std::string()) + UnfinishedMessage();
  tk::ProcessEvents();
  const TMemory before = Memory();

  std::vector<TPeer> peers(PeerCount);
  std::atomic<bool> stop{false}, done{false};
  TTally tally;
  const auto start = std::chrono::steady_clock::now();
  std::thread writer([&] {
    tally = RunPeers(port, wire, peers, stop);
    done = true;
  });
  // Well inside the 30 s that a connector is given to prove itself.
  const bool settled =
      tk::ProcessEventsUntil([&] { return done && UnreadOnWindowSide(port) == 0; }, 25000);
  stop = true;
  writer.join();
  tk::ProcessEventsUntil([] { return false; }, 500);  // what Qt read is handed on
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const TMemory after = Memory();
  const int kept = ChatForm->ServerSocket->Socket()->ActiveConnections();
  TStrings* lines = ChatForm->Memo2->Lines();
  const int refusedLines = CountLines(lines, TChatForm::TooManyConnections);
  const int opened = CountLines(lines, "< many >");

  std::printf(
      "%d peers, %zu bytes each: %s in %.1f s; %d sent all and stay open, %d were closed by the "
      "window (%d refusal lines), the window holds %d connections, %d messages opened\n",
      PeerCount, wire.size(), settled ? "all read" : "NOT ALL READ", seconds, tally.Whole,
      tally.Refused, refusedLines, kept, opened);
  std::printf(
      "flood, %d peers %s, each sending 4 MiB - 1 byte of an unfinished message: resident "
      "memory %.0f MiB after, %.0f MiB before (%.0f MiB more, %d connections kept), peak %.0f "
      "MiB\n",
      PeerCount, proven ? "that proved the password" : "that proved nothing", after.ResidentMiB,
      before.ResidentMiB, after.ResidentMiB - before.ResidentMiB, kept, after.PeakMiB);

  // Closed before the peers leave, so that no Server Setup dialog asks for the next one.
  ChatForm->ServerSocket->SetActive(false);
  for (TPeer& peer : peers)
    if (peer.Fd >= 0) close(peer.Fd);
  tk::ProcessEvents();
  ClearChatSecrets();
  tk::FinishTests();
  return settled && kept <= TChatForm::MaxConnections ? 0 : 1;
}
