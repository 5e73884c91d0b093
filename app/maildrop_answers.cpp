// The window's side of the maildrop: the server's events forward to it, and each of its effects is
// carried out on the window's thread.
#include <QProgressBar>

#include <algorithm>

#include "app/main_window.h"
#include "app/process_log.h"
#include "app/status_bar.h"

void TForm2::PostAddLine(std::string text)
{
    effects_.Post([this, text = std::move(text)] { Log().AddLine(QString::fromStdString(text)); });
}

void TForm2::PostAppendText(std::string text)
{
    effects_.Post([this, text = std::move(text)] { Log().AppendText(QString::fromStdString(text)); });
}

void TForm2::Post(app::MaildropEffect effect)
{
    effects_.Post([this, effect = std::move(effect)] { ShowMaildropEffect(effect); });
}

void TForm2::ShowMaildropEffect(const app::MaildropEffect& effect)
{
    for (const app::LogStep& step : effect.Log) {
        const QString text = QString::fromStdString(step.Text);
        if (step.Op == app::LogStep::Kind::AddLine) Log().AddLine(text);
        else Log().AppendText(text);
    }
    if (effect.LoggedIn) {
        ProgressBar1->setVisible(true);
        StatusBar1->SetPanelText(app::ProgressLabelPanel, QStringLiteral("  Progress"));
    }
    if (effect.Retrieved) {
        ++RetrievedCount;
        // A position beyond the maximum shows a full bar.
        ProgressBar1->setValue(
            static_cast<int>(std::min<std::int64_t>(RetrievedCount, ProgressBar1->maximum())));
    }
}

void TForm2::IdPOP3Server1CheckUser(pop3::TIdPOP3ServerContext&, pop3::TIdPOP3ServerContext& aServerContext)
{
    maildrop_.CheckUser(aServerContext);
}

void TForm2::IdPOP3Server1APOP(pop3::TIdCommand&, const std::string& aMailboxID, std::string& vUsersPassword)
{
    maildrop_.Apop(aMailboxID, vUsersPassword);
}

void TForm2::IdPOP3Server1Stat(pop3::TIdCommand& aCmd, std::int32_t&, std::int32_t&) { maildrop_.Stat(aCmd); }

void TForm2::IdPOP3Server1List(pop3::TIdCommand& aCmd, std::int32_t AMsgNo) { maildrop_.List(aCmd, AMsgNo); }

void TForm2::IdPOP3Server1UIDL(pop3::TIdCommand& aCmd, std::int32_t AMsgNo) { maildrop_.Uidl(aCmd, AMsgNo); }

void TForm2::IdPOP3Server1Retrieve(pop3::TIdCommand& aCmd, std::int32_t AMsgNo)
{
    maildrop_.Retrieve(aCmd, AMsgNo);
}

void TForm2::IdPOP3Server1Delete(pop3::TIdCommand& aCmd, std::int32_t) { maildrop_.Delete(aCmd); }

void TForm2::IdPOP3Server1Top(pop3::TIdCommand& aCmd, std::int32_t aMsgNo, std::int32_t aLines)
{
    maildrop_.Top(aCmd, aMsgNo, aLines);
}

void TForm2::IdPOP3Server1Reset(pop3::TIdCommand&) { maildrop_.Reset(); }

void TForm2::IdPOP3Server1Quit(pop3::TIdCommand& aCmd) { maildrop_.Quit(aCmd); }

void TForm2::IdPOP3Server1CAPA(pop3::TIdPOP3ServerContext&, std::vector<std::string>&) {}
