#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "access/AccessResults.h"
#include "access/Directions.h"
#include "access/EditionRules.h"
#include "access/SessionStatus.h"
#include "access/StatusPublisher.h"
#include "history/PagerHistory.h"
#include "platform/Clock.h"
#include "platform/SleepMonitor.h"
#include "session/SessionClient.h"
#include "settings/SettingsValues.h"

namespace control {

// Everything the main window decides that is not drawing: connecting in a direction, at start
// and from the menu, disconnecting, what each step of the session means, the automatic
// restart, which directions are open and the logout when the program closes. It owns the
// session, the settings and the message history; a front end forwards the user's commands
// and shows what the results say.
class AccessController {
public:
    // A session that is idle is started again once more than this many seconds have passed
    // since the last start, restart or disconnect by the user.
    static constexpr std::int64_t kRetryDelay = 30;
    // What the protocol carries of each; the login boxes take no more.
    static constexpr std::size_t kLoginLimit = session::kLoginFieldSize;
    static constexpr std::size_t kPasswordLimit = session::kPasswordKeyLength;
    static constexpr std::size_t kServerIpLimit = 15;
    // The settings file, in the current directory.
    static constexpr const char* kSettingsFileName = settings::SettingsStore::kFileName;
    // The balance and the quota before the server has said anything.
    static constexpr char kInitialFigure[] = "0.0";

    // What the controller may do with cln.ini: the windows complete and rewrite it, a program
    // without a window only reads it.
    enum class SettingsFile { Completed, ReadOnly };

    // Loads cln.ini from the current directory; history.ini is read when the history is first
    // asked for. The clock gives the time in seconds; the boot clock, counting sleep, tells
    // how long passed between ticks. Without a sleep monitor only that tells of a sleep.
    AccessController(const EditionRules& edition, platform::Clock clock,
                     platform::Clock bootClock = platform::BootClock(),
                     std::unique_ptr<platform::SleepMonitor> sleepMonitor = nullptr,
                     SettingsFile settingsFile = SettingsFile::Completed);

    AccessController(const AccessController&) = delete;
    AccessController& operator=(const AccessController&) = delete;

    // Logs in with the stored login data, in the stored direction, when so configured.
    void ConnectAtStart();
    // Logs in with the stored login data in the direction, storing nothing.
    void ConnectStored(Direction direction);
    // The direction of the connection at start that the settings name, whether or not they
    // ask for one; unchosen in the editions without directions.
    Direction StoredDirection() const;
    // A direction command: nothing while access is granted in that direction; otherwise the
    // login data are stored and a login in the direction starts, ending a granted one first.
    void ConnectDirection(Direction direction, const LoginData& typed);
    // The connect command without a direction: stores the login data and logs in again in the
    // direction last used.
    void Connect(const LoginData& typed);
    // The disconnect button of the editions with directions: only while access is granted.
    void DisconnectIfGranted();
    // The menu's disconnect: ends a granted session and restarts the retry delay in any case.
    void Disconnect();
    // The number a port text of the settings stands for, read as a login reads it.
    static std::int32_t PortNumber(const std::string& portText);
    // The settings as the setup dialog starts from them.
    SetupValues setupValues() const;
    // Stores what the user confirmed in the setup dialog, with the login data typed, and
    // writes cln.ini.
    void ApplySettings(const SetupValues& values, const LoginData& typed);
    // The box of a failed login was closed: every direction is open again.
    void ErrorBoxClosed();
    // Logs in with this password instead of the stored one (a credential of the service
    // manager), storing nothing.
    void UsePassword(std::string password);

    // From now until the controller ends, the session's status is kept at path for other
    // programs to read, as program's.
    void PublishStatusAt(const std::string& path, const std::string& program);
    // The session as a program that asks is told it.
    SessionStatus Status() const;
    // The last failure of this run, as the status tells it.
    const std::optional<SessionStatus::Error>& lastError() const { return lastError_; }

    // One step of the session, once a second. A tick that comes much later than the one before
    // (the machine slept, the process was stopped) finds a granted session lost: the server
    // has stopped waiting for it by now.
    TickOutcome Tick();

    // Readable when the sleep monitor has news; -1 when there is none to watch.
    int sleepDescriptor() const;
    // The session's socket while a login awaits its KeyReply and has not yet been stepped for
    // it out of turn; -1 otherwise. A front end watches it between ticks.
    int keyReplyDescriptor() const;
    // The KeyReply's socket became readable: the login is stepped at once instead of at the
    // next tick, once per login, so that junk cannot make a tick of every datagram.
    TickOutcome KeyReplyReadable();
    // The sleep monitor's descriptor became readable. Before a sleep a granted session logs
    // out; after it, such a session logs in again at once, in the same direction, and a
    // first attempt that finds no network yet shows no box.
    TickOutcome ProcessSleepEvents();

    // Access is granted for the first time in this run and the front end has not yet acted on
    // it (the window hides itself then, once).
    bool FirstAccessPending() const;
    void FirstAccessHandled() { hideOnConnect_ = false; }

    // The program ends: a granted session is logged out. Whether it was granted.
    bool Close();

    // A session logged out for a sleep that has not ended yet: the waking logs in again.
    bool resumePending() const { return loginOnResume_; }

    session::SessionState sessionState() const;
    // The direction of the login in progress or granted; unchosen until one is chosen.
    Direction direction() const { return direction_; }
    bool keepsConnection() const { return settings_.keepConnOn != 0; }

    // The face: access granted, as of the last tick.
    bool connected() const { return shownConnected_; }
    const DirectionSet& directions() const { return directions_; }
    const LoginData& loginData() const { return loginData_; }
    // cln.ini is there but cannot be read, so the settings in use are the defaults.
    bool settingsUnreadable() const { return settings_.store.fileUnusable(); }
    const std::string& balanceText() const { return balanceText_; }
    const std::string& quotaText() const { return quotaText_; }
    const std::vector<TrafficRow>& trafficRows() const { return trafficRows_; }
    const EditionRules& edition() const { return edition_; }
    // The message history's text, read from history.ini on the first call: a long history
    // need not hold up the start. The reference stays valid; the text grows with each
    // message.
    const std::string& historyText();

private:
    // Tick without the status: the session's step and what follows from it.
    TickOutcome Advance();
    // Keeps the tick's error and message for the status, and publishes it where it is kept
    // when the tick may have changed it.
    void Publish(const TickOutcome& outcome = {});
    // The state as the status names it; one of a few constant texts.
    const char* StateName() const;
    // Starts a login with the login data in the direction in use.
    void StartLogin();
    // Adds an operator's message to the history and saves the history at once: a box left
    // open when the power goes would otherwise take its message with it.
    OperatorMessage Record(const session::Statistics::Message& message);
    history::PagerHistory& LoadedHistory();
    // Keeps the login data and stores them in cln.ini.
    void StoreLoginData(const LoginData& typed);
    // What the session logs in with: the login data, the server and the direction.
    session::LoginParameters LoginParameters() const;
    // The figures of a statistics reply that are news to a reader of every reply.
    control::FiguresNews FiguresNews();

    // True when the rows or the quota shown change.
    bool RefreshStatistics();
    // True when more time passed since the previous tick than a tick is ever late.
    bool ClockJumped();
    void HandleSleepEvents(const std::vector<platform::SleepMonitor::Event>& events,
                           TickOutcome& outcome);
    // The face follows the session; lost tells that the server went away.
    void FollowAccess(TickOutcome& outcome, bool lost);
    // A granted session holds the sleep back until it has logged out.
    void HoldSleepWhileGranted();

    EditionRules edition_;
    platform::Clock clock_;
    platform::Clock bootClock_;
    std::unique_ptr<platform::SleepMonitor> sleepMonitor_;
    settings::SettingsValues settings_;
    history::PagerHistory history_;
    session::SessionClient session_;

    LoginData loginData_;
    // Until a direction is chosen, connections from the menu or the automatic restart ask for
    // the same unchosen direction as a connection at start without a stored choice.
    Direction direction_ = Direction::Unchosen;
    DirectionSet directions_;
    std::string balanceText_ = kInitialFigure;
    std::string quotaText_ = kInitialFigure;
    std::vector<TrafficRow> trafficRows_;
    std::int32_t shownBalance_ = 0;
    // The figures as last told in a FiguresNews; the traffic by its label.
    std::string reportedBalance_;
    std::string reportedQuota_;
    std::map<std::string, std::string> reportedTraffic_;
    std::int64_t retryStamp_ = 0;
    std::int64_t lastTickBoot_ = 0;
    bool shownConnected_ = false;
    bool hideOnConnect_ = true;
    // The login in progress has been stepped for its KeyReply out of turn.
    bool keyReplyStepTaken_ = false;
    bool historyLoaded_ = false;
    // Between the news of a sleep and that of the waking: no automatic restart.
    bool asleep_ = false;
    // Access was granted when the sleep came: the waking logs in again.
    bool loginOnResume_ = false;
    // The login after a waking may find the network not yet back: its lack of an answer is
    // not told in a box.
    bool quietNoAnswer_ = false;
    // A statistics reply has been read while access was granted, in this run.
    bool statisticsRead_ = false;
    std::optional<SessionStatus::Error> lastError_;
    std::optional<SessionStatus::Message> lastMessage_;
    std::unique_ptr<StatusPublisher> publisher_;
    // What the status last published said of the state and the direction.
    const char* publishedState_ = nullptr;
    Direction publishedDirection_ = Direction::Unchosen;
};

}  // namespace control
