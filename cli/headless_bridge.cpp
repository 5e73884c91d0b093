/*
 * Runs a search and then a bridge on one event loop, and turns how they end into the exit status.
 * ServeWithoutWindow checks the folder and gets the password, then Run starts the search and
 * enters the loop. The search's result reaches Serve, which loads it into the controller and
 * starts that; the controller reports back through the BridgeView overrides. Fail ends the loop
 * with failure, Stopped with success when everything was sent. search_ and served_ tell the
 * callbacks which phase the run is in.
 */
#include "cli/headless_bridge.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cstdio>
#include <memory>
#include <stdexcept>

#include "bridge/bridge_controller.h"
#include "bridge/check_outcome.h"
#include "cli/password_source.h"
#include "bridge/search_job.h"
#include "cli/stop_signals.h"
#include "bridge/stream_log.h"
#include "delivery/entry_kinds.h"
#include "bridge/tls_choice.h"
#include "base/state_folder.h"
#include "source/folder_scan.h"

namespace app {

namespace {

void Say(const QString& text)
{
    // The UTF-8 temporary lives until the end of this statement, so its constData() stays valid
    // for fputs.
    std::fputs(("mailferry: " + text + "\n").toUtf8().constData(), stderr);
}

QString Shown(const std::string& path) { return QString::fromStdString(pop3::PrintableText(path)); }

// The file type of that key as the things it lists: "*.EML files", "mbox files", "Maildir
// folders".
QString WhatIsServed(const QString& fileType)
{
    if (fileType == QLatin1String(delivery::kAllKindsKey)) return QStringLiteral("mail files");
    // A key that matches no listed type is shown as it stands.
    QString label = fileType;
    for (const delivery::FileType& type : delivery::FileTypes()) {
        if (QString::fromStdString(type.Key) == fileType) label = QString::fromStdString(type.Label);
    }
    if (label.startsWith(u'*')) return label + QStringLiteral(" files");
    return label;
}

// Returns only for an existing folder. encodeName gives the path in the bytes the file system
// uses; the second test only chooses which message is thrown.
void RequireFolder(const QString& folder)
{
    if (source::FolderExists(QFile::encodeName(folder).toStdString())) return;
    if (QFileInfo::exists(folder)) throw std::runtime_error(folder.toStdString() + " is a file, not a folder");
    throw std::runtime_error("the folder " + folder.toStdString() + " does not exist");
}

class HeadlessBridge : public QObject, private BridgeView {
public:
    HeadlessBridge(const ServeOptions& options, std::string password)
        : options_(options), password_(std::move(password)), controller_(*this),
          signals_([this] { Guarded([this] { Interrupted(); }); })
    {
        // The two settings are opposites: with keepRunning the bridge outlives a client's
        // disconnect.
        controller_.SetStopOnDisconnect(!options_.keepRunning);
    }

    // Starts the search and blocks in the event loop; the value returned is the one that Fail or
    // Stopped passes to QCoreApplication::exit.
    int Run()
    {
        SearchCallbacks callbacks;
        callbacks.Listed = [](auto) {};
        callbacks.Checking = [](int, int) {};
        callbacks.Finished = [this](SearchOutcome outcome) { Guarded([&] { Serve(std::move(outcome)); }); };
        callbacks.Failed = [this](std::string message) { Fail(QString::fromStdString(message)); };
        // The budget is asked of the same delivery that later takes outcome.Built through
        // LoadSearch.
        search_ = std::make_unique<SearchJob>(
            searchDeliveries_,
            SearchRequest{QFile::encodeName(options_.folder).toStdString(), options_.fileType.toStdString(),
                          options_.recursive, controller_.Delivery().BuiltBudget()},
            std::move(callbacks));
        return QCoreApplication::exec();
    }

private:
    // Anything thrown on the event loop ends the program with its message.
    template <typename Step>
    void Guarded(Step&& step)
    {
        // Exceptions must not travel through Qt's event loop, so they are turned into a failed
        // exit here.
        try {
            step();
        } catch (const std::exception& error) {
            Fail(QString::fromUtf8(error.what()));
        }
    }

    // QCoreApplication::exit only asks the loop to end and then returns, so a caller with more
    // steps below must return by itself, as Serve does.
    void Fail(const QString& message)
    {
        Say(message);
        controller_.Deactivate();
        QCoreApplication::exit(EXIT_FAILURE);
    }

    void Serve(SearchOutcome outcome)
    {
        // From here on an interrupt must reach the controller: Interrupted takes a non-null
        // search_ to mean that the search still runs.
        search_.reset();
        for (const EntryProblem& problem : outcome.Problems)
            Say(Shown(problem.Path) + QStringLiteral(": ") + (problem.LeftOut ? QStringLiteral("left out: ") : QString()) +
                QString::fromStdString(problem.Reason));
        for (const UnlistedProblems& unlisted : outcome.Unlisted)
            Say(UnlistedProblemsText(unlisted));
        // Counted before LoadSearch, since the move leaves outcome.Served without a dependable
        // size.
        const int ready = static_cast<int>(outcome.Served.size());
        controller_.LoadSearch(std::move(outcome.Served), std::move(outcome.Built));
        // Nothing ready and no problems means that nothing matched. With three files found and all
        // three left out, ready is 0 but Problems is not empty, so the summary below is printed
        // before the run fails.
        if (ready == 0 && outcome.Problems.empty()) {
            // Both values go into one arg call, so a folder name that itself holds %1 is not
            // substituted again.
            Fail(QStringLiteral("no %1 in %2")
                     .arg(WhatIsServed(options_.fileType), options_.folder));
            return;
        }
        Say(CheckOutcomeText(ready, controller_.Delivery().Listed().MaildropSize(), outcome.Problems, outcome.Unlisted));
        if (ready == 0) {
            Fail(QStringLiteral("nothing to serve: the check left every file out"));
            return;
        }
        // The values are matched by position, so their order must follow BridgeSettings.
        BridgeSettings settings{{options_.user.toStdString(), password_},
                                options_.port,
                                options_.loopbackOnly,
                                options_.imapPort,
                                QFile::encodeName(options_.folder).toStdString(),
                                TlsSettingsFor(options_.tls, options_.loopbackOnly,
                                               options_.imapPort.has_value(), base::DataFolder())};
        // Comes before Start because settings is moved away there, and because a certificate error
        // thrown here leaves Serve through Guarded before the bridge is started.
        SayHowItListens(settings.Tls);
        // Start returns its failure as text; an empty string means that it started.
        const QString failure = controller_.Start(std::move(settings));
        if (!failure.isEmpty()) Fail(QStringLiteral("the bridge did not start: ") + failure);
    }

    // Who may connect, whether they must start TLS, and the certificate's fingerprints to
    // compare with what a client shows; a certificate that cannot be read ends the run here.
    void SayHowItListens(const net::TlsSettings& tls)
    {
        // With loopbackOnly neither line is printed, as no other computer can connect.
        if (!options_.loopbackOnly && !tls.RequiredForRemotePeers)
            Say(QStringLiteral("listening on every network interface: other computers can connect, and "
                               "the password travels unencrypted"));
        else if (!options_.loopbackOnly)
            Say(QStringLiteral("listening on every network interface: other computers can connect, and "
                               "must start TLS before they log in"));
        // Without TLS no certificate is prepared.
        if (!tls.Offered) return;
        const net::CertificateIdentity identity = PrepareCertificate(tls, base::DataFolder());
        QStringList ports;
        if (tls.Pop3sPort) ports << QStringLiteral("POP3 over TLS on port %1").arg(*tls.Pop3sPort);
        if (tls.ImapsPort) ports << QStringLiteral("IMAP over TLS on port %1").arg(*tls.ImapsPort);
        // The strictest rule is tested first. The exemption for this computer is mentioned only
        // when remote peers can connect at all; with loopbackOnly a rule for remote peers changes
        // nothing.
        const QString required =
            tls.RequiredForAll ? QStringLiteral("every client must start it before logging in")
            : !options_.loopbackOnly && tls.RequiredForRemotePeers
                ? QStringLiteral("clients on this computer may log in without it")
                : QStringLiteral("clients may log in without it");
        // With an IMAP port, POP3 over TLS on 995 and no ImapsPort, this reads "TLS offered (STLS,
        // STARTTLS), POP3 over TLS on port 995; clients may log in without it", where the last
        // part depends on required.
        Say(QStringLiteral("TLS offered (STLS%1)%2; %3")
                .arg(options_.imapPort ? QStringLiteral(", STARTTLS") : QString(),
                     ports.isEmpty() ? QString() : QStringLiteral(", ") + ports.join(QStringLiteral(", ")),
                     required));
        Say(QStringLiteral("TLS certificate %1\n  SHA-256 fingerprint %2\n  MD5 fingerprint %3")
                .arg(Shown(tls.CertificateFile), QString::fromStdString(identity.Sha256Fingerprint),
                     QString::fromStdString(identity.Md5Fingerprint)));
    }

    // SIGINT or SIGTERM: the search ends, or the bridge stops as Stop Bridge stops it.
    void Interrupted()
    {
        // Dropping the job first keeps a search from going on while the program ends.
        if (search_) {
            search_.reset();
            Fail(QStringLiteral("interrupted before serving"));
        } else if (controller_.State() != BridgeState::Stopped) {
            controller_.Stop();
        }
    }

    // Success needs every message sent, even when the stop was asked for by a signal; otherwise
    // the reason tells a partial download from one that never began.
    void Stopped()
    {
        const delivery::RunReport& report = controller_.Delivery().Report();
        if (report.EverythingSent()) {
            QCoreApplication::exit(EXIT_SUCCESS);
            return;
        }
        Fail(QStringLiteral("stopped before every message was downloaded: ") +
             (report.AnythingWentOut() ? QString::fromStdString(report.Summary())
                                       : QStringLiteral("no message was sent")));
    }

    void AddLine(const QString& text) override { log_.AddLine(text); }
    void AppendText(const QString& text) override { log_.AppendText(text); }
    void ReplaceLog(const QString& text) override { log_.ReplaceText(text); }

    void ShowBridgeState(BridgeState state) override
    {
        // Remembered so that a Stopped state seen before any Serving does not end the run as a
        // finished one; a failed start is reported by Serve from Start's result.
        if (state == BridgeState::Serving) served_ = true;
        if (state == BridgeState::StopRequested)
            Say(QStringLiteral("stopping once the client's download ends; interrupt again to stop now"));
        if (state == BridgeState::Stopped && served_) Stopped();
    }

    void ShowRunStarted(int) override {}
    void ShowClientLoggedIn() override {}
    void ShowRetrieved(std::int64_t) override {}
    void ShowClientGone() override {}
    void EmptyMaildrop() override {}
    void ShowRunReport(const QString&) override {}  // the log has it
    void ShowError(const std::exception& error) override { Fail(QString::fromUtf8(error.what())); }

    const ServeOptions options_;
    const std::string password_;
    // Declared before controller_, so it is built earlier and destroyed later than the controller
    // that writes to it through this view.
    StreamLog log_{stdout};
    BridgeController controller_;
    EffectQueue searchDeliveries_;  // made before the job that posts to it
    std::unique_ptr<SearchJob> search_;
    bool served_ = false;
    // Last on purpose: a signal's callback finds every other member built, and on destruction the
    // old handlers are back before anything Interrupted uses is gone.
    StopSignals signals_;
};

}  // namespace

// The folder is checked before the password is read, so a mistyped path fails without a prompt.
int ServeWithoutWindow(const ServeOptions& options)
{
    RequireFolder(options.folder);
    HeadlessBridge bridge(options, ReadServePassword(options.passwordFile,
                                                     options.insecurePasswordFile, options.user));
    return bridge.Run();
}

}  // namespace app
