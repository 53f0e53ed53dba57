// TTorService: the tor process, its private directory and the control connection, all on the UI
// thread: the process and the socket only ever signal from the event loop, and nothing here
// waits for tor but the component's end, which is bounded: Stop asks tor to go and learns of its
// end from the process's own event.
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMessageAuthenticationCode>
#include <QNetworkProxy>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <deque>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/sysutils.h"
#include "toolkit/core/lifetime.h"
#include "toolkit/guard.h"
#include "toolkit/tor.h"
#include "toolkit/tor/control_reply.h"

namespace {

std::string UserConfig;
int BootstrapLimit = TTorService::DefaultBootstrapSeconds;

// How often the directory is looked at for the control port's file while tor starts.
constexpr int kPortFilePollMs = 25;
// How long the end waits for tor to go after asking it to, and after killing it.
constexpr int kStopWaitMs = 1500;
constexpr int kKillWaitMs = 500;
constexpr qsizetype kCookieSize = 32;
constexpr int kAnnounceWaitMs = 30000;

// The tor program: on PATH (its absolute directories only, so that no tor of the working
// directory runs), else where Debian and others put it.
QString FindTor() {
  QStringList directories;
  for (const QString& directory : qEnvironmentVariable("PATH").split(u':', Qt::SkipEmptyParts))
    if (QDir::isAbsolutePath(directory)) directories << directory;
  directories << QStringLiteral("/usr/bin") << QStringLiteral("/usr/sbin")
              << QStringLiteral("/usr/local/bin") << QStringLiteral("/usr/local/sbin");
  return QStandardPaths::findExecutable(QStringLiteral("tor"), directories);
}

// A line of tor's log without its time stamp: "Dec 17 17:00:00.000 [warn] text" -> "text".
std::string Words(const QByteArray& Line) {
  QByteArray text = Line.trimmed();
  const qsizetype level = text.indexOf("] ");
  if (level != -1 && text.indexOf('[') != -1 && text.indexOf('[') < level)
    text = text.mid(level + 2);
  return text.toStdString();
}

void Wipe(QByteArray& Bytes) {
  if (Bytes.isEmpty()) return;
  SecureZeroMemory(Bytes.data(), static_cast<std::size_t>(Bytes.size()));
  Bytes.clear();
}

QByteArray SafeCookieHash(const char* Key, const QByteArray& Cookie, const QByteArray& ClientNonce,
                          const QByteArray& ServerNonce) {
  QMessageAuthenticationCode mac(QCryptographicHash::Sha256, QByteArray(Key));
  mac.addData(Cookie);
  mac.addData(ClientNonce);
  mac.addData(ServerNonce);
  return mac.result();
}

}  // namespace

struct TTorService::Impl {
  enum class State { Idle, Starting, Authenticating, Bootstrapping, Ready };
  using Answer = std::function<void(const tor::TReply& Reply)>;

  explicit Impl(TTorService* Self) : self(Self) {
    portFile.setInterval(kPortFilePollMs);
    QObject::connect(&portFile, &QTimer::timeout, &receiver, [this] { LookForControlPort(); });
    stopLater.setSingleShot(true);
    QObject::connect(&stopLater, &QTimer::timeout, &receiver, [this] { Halt(); });
    announceLimit.setSingleShot(true);
    announceLimit.setInterval(kAnnounceWaitMs);
    QObject::connect(&announceLimit, &QTimer::timeout, &receiver, [this] { Announce(); });
    bootstrapLimit.setSingleShot(true);
    QObject::connect(&bootstrapLimit, &QTimer::timeout, &receiver, [this] {
      std::string detail = "stopped at " + std::to_string(std::max(percent, 0)) + " %";
      if (!summary.empty()) detail += " (" + summary + ")";
      if (!lastWords.empty()) detail += "; tor said: " + lastWords;
      Fail(TTorProblem::tpNoBootstrap, detail);
    });
  }

  ~Impl();

  void Start();
  void Halt();
  void Fail(TTorProblem Problem, const std::string& Detail);
  void Later(std::function<void()> Call);
  bool WriteConfig(const QString& Path, const QString& Directory);
  void LookForControlPort();
  void Authenticate();
  void Authenticated();
  void Send(const std::string& Command, Answer Then);
  void Read();
  void Event(const tor::TReply& Reply);
  void Progress(const tor::TProgress& Now);
  void CheckReady();
  void AskOnion();
  void ProcessEnded();
  // A tor asked to end, with its directory: removed once the process has gone, or killed after
  // kStopWaitMs; the component's end waits for what is left, a bounded time.
  struct Retired {
    ~Retired();
    QProcess* process = nullptr;
    std::unique_ptr<QTemporaryDir> directory;
    QTimer killer;
  };
  // Hands the running process to retiring, asking it to end.
  void Retire();
  void Buried(Retired* Which);
  // Tells of the onion service made.
  void Announce();
  // Connects Signal of Sender to Slot, queued (never from inside Qt's own code, so that a slot
  // may free the sender), and only for the run of tor that it was made for.
  template <typename Sender, typename Signal, typename Slot>
  void Watch(Sender* From, Signal What, Slot Call) {
    const unsigned at = run;
    QObject::connect(
        From, What, &receiver,
        [this, at, Call](auto... Arguments) {
          if (at != run) return;
          // Signals that carry Qt's private tag give the slot nothing.
          if constexpr (std::is_invocable_v<Slot, decltype(Arguments)...>)
            Call(Arguments...);
          else
            Call();
        },
        Qt::QueuedConnection);
  }

  TTorService* self;
  State state = State::Idle;
  // Context of every connection and queued call: they go with it.
  QObject receiver;
  QTimer portFile;
  QTimer bootstrapLimit;
  std::unique_ptr<QTemporaryDir> directory;
  QProcess* process = nullptr;
  std::vector<std::unique_ptr<Retired>> retiring;
  QTcpSocket* control = nullptr;
  tor::TReplyReader reader;
  std::deque<Answer> answers;
  QByteArray cookie;
  QByteArray clientNonce;
  std::string lastWords;
  int percent = -1;
  std::string summary;
  bool bootstrapped = false;
  uint16_t socksPort = 0;
  // The onion service wanted, and what tor made of it.
  bool onionWanted = false;
  uint16_t virtualPort = 0;
  uint16_t localPort = 0;
  bool onionAsked = false;
  std::string onionId;
  bool onionAnnounced = false;
  // An upload that tor does not report within this time is announced all the same.
  QTimer announceLimit;
  QTimer stopLater;
  // Counts the wishes, so that an answer to one given up is dropped.
  unsigned onionWish = 0;
  // Counts the runs of tor: what was queued for one that ended is dropped.
  unsigned run = 0;
  tk::Lifetime lifetime;
};

void TTorService::Impl::Later(std::function<void()> Call) {
  const unsigned at = run;
  QMetaObject::invokeMethod(
      &receiver,
      [this, at, Call = std::move(Call)] {
        if (at == run) Call();
      },
      Qt::QueuedConnection);
}

bool TTorService::Impl::WriteConfig(const QString& Path, const QString& Directory) {
  QFile file(Path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  const std::string dir = Directory.toStdString();
  std::string text =
      "# Nuvak's own tor, for onion services and onion addresses; removed when Nuvak stops it.\n"
      "DataDirectory " +
      dir +
      "/data\n"
      "RunAsDaemon 0\n"
      // Only this user's programs reach either port: loopback, and the control port asks for
      // the cookie that only this user can read.
      "SocksPort 127.0.0.1:auto\n"
      "ControlPort 127.0.0.1:auto\n"
      "ControlPortWriteToFile " +
      dir +
      "/control-port\n"
      "CookieAuthentication 1\n"
      "CookieAuthFile " +
      dir +
      "/data/control_auth_cookie\n"
      "__OwningControllerProcess " +
      std::to_string(getpid()) +
      "\n"
      // The SOCKS port takes host names only, so that no address a program resolved itself
      // passes through it.
      "SafeSocks 1\n"
      "AvoidDiskWrites 1\n"
      "Log notice stdout\n";
  if (!UserConfig.empty()) {
    text += "# From nuvak --tor-config.\n" + UserConfig;
    if (!text.ends_with('\n')) text += '\n';
  }
  const QByteArray bytes = QByteArray::fromStdString(text);
  return file.write(bytes) == bytes.size() && file.flush();
}

void TTorService::Impl::Start() {
  const QString program = FindTor();
  if (program.isEmpty()) {
    state = State::Idle;
    Later([this] { Fail(TTorProblem::tpNoProgram, ""); });
    return;
  }
  directory = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/nuvak-tor-XXXXXX");
  const QString dir = directory->path();
  const QString config = dir + "/torrc";
  const QString defaults = dir + "/torrc-defaults";
  if (!directory->isValid() || !WriteConfig(config, dir) ||
      !QFile(defaults).open(QIODevice::WriteOnly)) {
    Later([this] { Fail(TTorProblem::tpNotStarted, "cannot write its configuration"); });
    return;
  }
  state = State::Starting;
  percent = -1;
  summary.clear();
  lastWords.clear();
  bootstrapped = false;
  socksPort = 0;
  process = new QProcess;
  process->setProgram(program);
  // Nothing of the system's tor configuration applies.
  process->setArguments(
      {QStringLiteral("-f"), config, QStringLiteral("--defaults-torrc"), defaults});
  process->setStandardInputFile(QProcess::nullDevice());
  process->setProcessChannelMode(QProcess::MergedChannels);
  process->setChildProcessModifier([] {
    // Out of the terminal's process group (its Ctrl+C and hang-up are the program's to handle),
    // and gone with the program should it die.
    setsid();
    prctl(PR_SET_PDEATHSIG, SIGTERM);
  });
  Watch(process, &QProcess::readyReadStandardOutput, [this] {
    while (process && process->canReadLine()) {
      const QByteArray line = process->readLine();
      if (line.contains("[warn]") || line.contains("[err]")) lastWords = Words(line);
    }
  });
  Watch(process, &QProcess::finished, [this](int, QProcess::ExitStatus) { ProcessEnded(); });
  Watch(process, &QProcess::errorOccurred, [this](QProcess::ProcessError Error) {
    if (Error == QProcess::FailedToStart)
      Fail(TTorProblem::tpNotStarted, process ? process->errorString().toStdString() : "");
  });
  process->start();
  portFile.start();
  bootstrapLimit.start(BootstrapLimit * 1000);
  Later([this] { Progress({0, "Starting"}); });
}

void TTorService::Impl::LookForControlPort() {
  if (state != State::Starting || !directory) return;
  QFile file(directory->path() + "/control-port");
  QFile cookieFile(directory->path() + "/data/control_auth_cookie");
  if (!file.open(QIODevice::ReadOnly) || !cookieFile.open(QIODevice::ReadOnly)) return;
  const QByteArray text = file.readAll().trimmed();
  cookie = cookieFile.read(kCookieSize + 1);
  // Written, not yet whole.
  if (!text.startsWith("PORT=127.0.0.1:") || cookie.size() != kCookieSize) {
    Wipe(cookie);
    return;
  }
  bool ok = false;
  const uint port = text.mid(15).toUInt(&ok);
  if (!ok || port == 0 || port > 65535) {
    Wipe(cookie);
    return;
  }
  portFile.stop();
  state = State::Authenticating;
  control = new QTcpSocket;
  control->setProxy(QNetworkProxy::NoProxy);
  Watch(control, &QTcpSocket::connected, [this] { Authenticate(); });
  Watch(control, &QTcpSocket::readyRead, [this] { Read(); });
  Watch(control, &QTcpSocket::errorOccurred, [this](QAbstractSocket::SocketError) {
    if (state != State::Idle)
      Fail(TTorProblem::tpControl, control ? control->errorString().toStdString() : "");
  });
  control->connectToHost(QHostAddress(QHostAddress::LocalHost), static_cast<quint16>(port));
}

// SAFECOOKIE: each side proves that it knows the cookie without sending it, so a program that
// took the port before tor learns nothing, and the cookie stays in this process.
void TTorService::Impl::Authenticate() {
  clientNonce.resize(32);
  QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(clientNonce.data()), 8);
  Send("AUTHCHALLENGE SAFECOOKIE " + clientNonce.toHex().toStdString(),
       [this](const tor::TReply& Reply) {
         const std::string line = Reply.Lines.empty() ? "" : Reply.Lines.front();
         const QByteArray serverHash = QByteArray::fromHex(
             QByteArray::fromStdString(tor::ValueOf(line, "SERVERHASH").value_or("")));
         const QByteArray serverNonce = QByteArray::fromHex(
             QByteArray::fromStdString(tor::ValueOf(line, "SERVERNONCE").value_or("")));
         const QByteArray expected =
             SafeCookieHash("Tor safe cookie authentication server-to-controller hash", cookie,
                            clientNonce, serverNonce);
         if (!Reply.Ok() || serverNonce.size() != 32 || serverHash != expected) {
           Wipe(cookie);
           Fail(TTorProblem::tpControl, "the control port did not prove that it is our tor's");
           return;
         }
         QByteArray proof =
             SafeCookieHash("Tor safe cookie authentication controller-to-server hash", cookie,
                            clientNonce, serverNonce);
         Wipe(cookie);
         Send("AUTHENTICATE " + proof.toHex().toStdString(), [this](const tor::TReply& Answer) {
           if (!Answer.Ok()) {
             Fail(TTorProblem::tpControl, Answer.Lines.empty() ? "" : Answer.Lines.front());
             return;
           }
           Authenticated();
         });
         Wipe(proof);
       });
}

void TTorService::Impl::Authenticated() {
  state = State::Bootstrapping;
  // Tor ends when this connection closes, as well as when the program's process goes.
  Send("TAKEOWNERSHIP", [](const tor::TReply&) {});
  // HS_DESC: an onion service is announced once its descriptor has reached the network.
  Send("SETEVENTS STATUS_CLIENT HS_DESC", [](const tor::TReply&) {});
  Send("GETINFO status/bootstrap-phase net/listeners/socks", [this](const tor::TReply& Reply) {
    if (!Reply.Ok()) return;
    for (const std::string& line : Reply.Lines) {
      if (line.starts_with("status/bootstrap-phase=")) {
        if (auto progress = tor::BootstrapOf(line)) Progress(*progress);
      } else if (line.starts_with("net/listeners/socks=")) {
        // "127.0.0.1:PORT", quoted.
        std::string value = line.substr(line.find('=') + 1);
        std::erase(value, '"');
        const std::size_t colon = value.rfind(':');
        if (colon != std::string::npos && value.substr(0, colon) == "127.0.0.1") {
          const int port = std::atoi(value.c_str() + colon + 1);
          if (port > 0 && port <= 65535) socksPort = static_cast<uint16_t>(port);
        }
      }
    }
    if (socksPort == 0) {
      Fail(TTorProblem::tpControl, "tor has no SOCKS port on 127.0.0.1");
      return;
    }
    CheckReady();
  });
}

void TTorService::Impl::Send(const std::string& Command, Answer Then) {
  if (!control) return;
  answers.push_back(std::move(Then));
  std::string line = Command + "\r\n";
  control->write(line.data(), static_cast<qint64>(line.size()));
  SecureClear(line);
}

void TTorService::Impl::Read() {
  if (!control) return;
  const QByteArray bytes = control->readAll();
  reader.Feed(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  const auto life = lifetime.Observe();
  while (std::optional<tor::TReply> reply = reader.Next()) {
    if (reply->Event()) {
      Event(*reply);
    } else if (!answers.empty()) {
      Answer answer = std::move(answers.front());
      answers.pop_front();
      answer(*reply);
    }
    // An answer may have stopped tor, or a handler freed the component.
    if (life.Ended() || !control) return;
  }
  if (reader.Broken()) Fail(TTorProblem::tpControl, "the control port sent what is no reply");
}

void TTorService::Impl::Event(const tor::TReply& Reply) {
  for (const std::string& line : Reply.Lines) {
    if (line.starts_with("STATUS_CLIENT")) {
      if (auto progress = tor::BootstrapOf(line)) Progress(*progress);
    } else if (!onionId.empty() && !onionAnnounced &&
               line.starts_with("HS_DESC UPLOADED " + onionId + " ")) {
      Announce();
    }
  }
}

void TTorService::Impl::Announce() {
  if (onionAnnounced || onionId.empty()) return;
  onionAnnounced = true;
  announceLimit.stop();
  const std::string address = onionId + ".onion";
  const uint16_t port = virtualPort;
  tk::Guarded([&] {
    if (self->OnOnion) self->OnOnion(self, address, port);
  });
}

void TTorService::Impl::Progress(const tor::TProgress& Now) {
  std::string text = Now.Summary;
  // "Loading relay descriptors" reads "Tor: 45 % (loading relay descriptors)".
  if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  if (Now.Percent == percent && text == summary) return;
  if (Now.Percent < percent) return;
  percent = Now.Percent;
  summary = text;
  if (percent == 100) bootstrapped = true;
  const auto life = lifetime.Observe();
  tk::Guarded([&] {
    if (self->OnProgress) self->OnProgress(self, percent, summary);
  });
  if (!life.Ended()) CheckReady();
}

void TTorService::Impl::CheckReady() {
  if (state != State::Bootstrapping || !bootstrapped || socksPort == 0) return;
  state = State::Ready;
  bootstrapLimit.stop();
  const auto life = lifetime.Observe();
  tk::Guarded([&] {
    if (self->OnReady) self->OnReady(self);
  });
  if (!life.Ended()) AskOnion();
}

void TTorService::Impl::AskOnion() {
  if (state != State::Ready || !onionWanted || onionAsked) return;
  onionAsked = true;
  const unsigned wish = onionWish;
  // A new key that tor forgets: no address outlives the service.
  Send("ADD_ONION NEW:ED25519-V3 Flags=DiscardPK Port=" + std::to_string(virtualPort) +
           ",127.0.0.1:" + std::to_string(localPort),
       [this, wish](const tor::TReply& Reply) {
         std::string id;
         for (const std::string& line : Reply.Lines)
           if (line.starts_with("ServiceID=")) id = line.substr(10);
         if (wish != onionWish) {
           // Given up meanwhile: tor drops it too.
           if (Reply.Ok() && !id.empty()) Send("DEL_ONION " + id, [](const tor::TReply&) {});
           return;
         }
         if (!Reply.Ok() || id.empty()) {
           onionWanted = false;
           onionAsked = false;
           const std::string reason = Reply.Lines.empty() ? "" : Reply.Lines.front();
           tk::Guarded([&] {
             if (self->OnError) self->OnError(self, TTorProblem::tpOnion, reason);
           });
           return;
         }
         onionId = id;
         onionAnnounced = false;
         // Announced when the first directory holds its descriptor: a peer who dials before
         // that finds no service (and its tor does not ask those directories again soon).
         announceLimit.start();
       });
}

void TTorService::Impl::ProcessEnded() {
  if (state == State::Idle) return;
  std::string words = lastWords;
  if (process) {
    // What it said last, also what came with its end.
    const QByteArray rest = process->readAll();
    for (const QByteArray& line : rest.split('\n'))
      if (line.contains("[warn]") || line.contains("[err]")) words = Words(line);
  }
  Fail(state == State::Starting ? TTorProblem::tpNotStarted : TTorProblem::tpEnded, words);
}

void TTorService::Impl::Halt() {
  stopLater.stop();
  ++run;
  state = State::Idle;
  portFile.stop();
  bootstrapLimit.stop();
  answers.clear();
  reader = {};
  Wipe(cookie);
  Wipe(clientNonce);
  onionWanted = false;
  onionAsked = false;
  onionId.clear();
  announceLimit.stop();
  ++onionWish;
  bootstrapped = false;
  socksPort = 0;
  if (control) {
    control->disconnect();
    control->abort();
    delete control;
    control = nullptr;
  }
  if (process) Retire();
  // Tor's keys, state and our configuration go with the directory.
  directory.reset();
}

void TTorService::Impl::Retire() {
  QProcess* const ending = std::exchange(process, nullptr);
  ending->disconnect(&receiver);
  if (ending->state() == QProcess::NotRunning) {
    delete ending;
    return;
  }
  // Asked to go; its end comes as an event, and the directory goes then: nothing here waits.
  auto retired = std::make_unique<Retired>();
  retired->process = ending;
  retired->directory = std::move(directory);
  Retired* const at = retired.get();
  retiring.push_back(std::move(retired));
  ending->terminate();
  QObject::connect(
      ending, &QProcess::finished, &receiver, [this, at] { Buried(at); }, Qt::QueuedConnection);
  at->killer.setSingleShot(true);
  QObject::connect(&at->killer, &QTimer::timeout, &receiver, [at] { at->process->kill(); });
  at->killer.start(kStopWaitMs);
}

void TTorService::Impl::Buried(Retired* Which) {
  std::erase_if(retiring,
                [Which](const std::unique_ptr<Retired>& One) { return One.get() == Which; });
}

TTorService::Impl::Retired::~Retired() {
  killer.stop();
  if (process->state() != QProcess::NotRunning && !process->waitForFinished(kStopWaitMs)) {
    process->kill();
    process->waitForFinished(kKillWaitMs);
  }
  delete process;
}

TTorService::Impl::~Impl() {
  Halt();
  // The program's end, where no loop runs any more: every tor still going is waited for, each a
  // bounded time (they were all asked to go at once).
  retiring.clear();
}

void TTorService::Impl::Fail(TTorProblem Problem, const std::string& Detail) {
  Halt();
  tk::Guarded([&] {
    if (self->OnError) self->OnError(self, Problem, Detail);
  });
}

void TTorService::SetUserConfig(std::string Lines) {
  UserConfig = std::move(Lines);
}

void TTorService::SetBootstrapSeconds(int Seconds) {
  BootstrapLimit = Seconds > 0 ? Seconds : DefaultBootstrapSeconds;
}

int TTorService::BootstrapSeconds() {
  return BootstrapLimit;
}

TTorService::TTorService(TComponent* AOwner)
    : TComponent(AOwner), d(std::make_unique<Impl>(this)) {}

TTorService::~TTorService() = default;

void TTorService::Start() {
  d->stopLater.stop();
  if (d->state == Impl::State::Ready) {
    d->Later([this] {
      if (d->state != Impl::State::Ready) return;
      tk::Guarded([&] {
        if (OnReady) OnReady(this);
      });
    });
    return;
  }
  if (d->state != Impl::State::Idle) return;
  d->Start();
}

void TTorService::Stop() {
  d->Halt();
}

void TTorService::StopSoon(int Ms) {
  if (d->state == Impl::State::Idle) return;
  d->stopLater.start(Ms);
}

bool TTorService::Running() const {
  return d->state != Impl::State::Idle;
}

bool TTorService::Ready() const {
  return d->state == Impl::State::Ready;
}

uint16_t TTorService::SocksPort() const {
  return Ready() ? d->socksPort : 0;
}

void TTorService::AddOnion(uint16_t VirtualPort, uint16_t LocalPort) {
  RemoveOnion();
  d->onionWanted = true;
  d->virtualPort = VirtualPort;
  d->localPort = LocalPort;
  d->AskOnion();
}

void TTorService::RemoveOnion() {
  if (!d->onionId.empty()) d->Send("DEL_ONION " + d->onionId, [](const tor::TReply&) {});
  d->onionId.clear();
  d->announceLimit.stop();
  d->onionWanted = false;
  d->onionAsked = false;
  ++d->onionWish;
}

bool TTorService::Stopping() const {
  return !d->retiring.empty();
}

bool TTorService::OnionWanted() const {
  return d->onionWanted;
}
