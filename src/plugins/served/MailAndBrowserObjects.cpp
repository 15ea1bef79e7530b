// The e-mail manager and the web browser served to add-ons. The manager sends
// through the SMTP settings of the current profile (of the run's profile in
// the scheduled-task program) with the program's own sender
// (certificate and host name verified, a password only over TLS, the
// password read from the secret store by the settings and never logged); what
// the add-on hands in never starts a header or an SMTP command. The browser
// shows the sign-in window and the HTML editor through the window side; a
// windowless run logs a line and returns at once.
#include "automation/ScheduledTaskRun.h"
#include "connsetup/EmailMessage.h"
#include "connsetup/EmailSender.h"
#include "foundation/Log.h"
#include "foundation/ServiceInterfaces.h"
#include "foundation/SharedTexts.h"
#include "plugins/PluginHost.h"
#include "plugins/TbPlugin.h"
#include "plugins/served/ServedClasses.h"
#include "settings/ConfigItem.h"
#include "settings/CustomManagerSettings.h"
#include "settings/ManagerSettings.h"

#include <QtCore/QRegularExpression>

#include <memory>

namespace tb {

// A namespace of its own: the files of the served classes are compiled in
// one unit.
namespace mailandbrowser {

using namespace addon;

namespace {

const QString kNoWindow = QStringLiteral("No window can be shown in this run: ");

void AddLog(const QString& AText, const QString& AMethod)
{
    if (const auto utils = CommonUtilsMethods())
        utils->AddLogStr(AText, AMethod, QStringLiteral(".log"), -1);
    else
        WriteLog(AText, AMethod);
}

std::u16string U16(const QString& AText)
{
    return AText.toStdU16String();
}

// No server name in the profile's settings.
class ESmtpHostRequired : public Exception {
public:
    ESmtpHostRequired() : Exception(QStringLiteral("SMTP server name is missing")) { }
};

// What the add-on is told of a failed send.
QString SendFailureText(const std::exception& AError)
{
    if (dynamic_cast<const ESmtpHostRequired*>(&AError))
        return SharedCV(QStringLiteral("cvSMTP_EIdHostRequired"));
    if (const auto* smtp = dynamic_cast<const EKqSmtpError*>(&AError)) {
        using K = EKqSmtpError::Kind;
        switch (smtp->ErrorKind()) {
        case K::Timeout:
            return SharedCV(QStringLiteral("cvSMTP_EIdReadTimeout"));
        case K::Authentication:
        case K::Reply:
            return SharedCV(QStringLiteral("cvSMTP_EIdSMTPReplyError"));
        case K::Tls:
        case K::NoEncryption:
            // A failed handshake or STARTTLS, or a login that would go in the
            // clear: nothing was sent.
            return SharedCV(QStringLiteral("cvSMTP_EIdOSSLUnderlyingCryptoError"));
        case K::Connection:
        case K::Other:
            break;
        }
    }
    return ExceptionText(AError);
}

// A CR or LF ends a header line: in a header text it stands for a blank.
QString OneLine(const QString& AText)
{
    static const QRegularExpression lineBreaks(QStringLiteral("[\\r\\n]+"));
    QString text = AText;
    return text.replace(lineBreaks, QStringLiteral(" "));
}

// The recipients of the add-on's list. A line break separates addresses as
// a comma does; an entry whose address holds a blank, a control character
// or an angle bracket, or no "@", is skipped (logged): none of it reaches a
// header or a RCPT command.
QList<TEmailAddress> RecipientsOf(const QString& AText, const QString& AMethod)
{
    QString text = AText;
    for (QChar& c : text) {
        if (c == u'\r' || c == u'\n')
            c = u',';
    }
    QList<TEmailAddress> result;
    for (TEmailAddress address : ParseEmailAddressList(text)) {
        bool usable = address.Address.contains(u'@');
        for (const QChar c : std::as_const(address.Address)) {
            if (c.unicode() <= 0x20 || c.unicode() == 0x7F || c == u'<' || c == u'>')
                usable = false;
        }
        if (!usable) {
            AddLog(QStringLiteral("Not an e-mail address, skipped: \"%1\"")
                       .arg(OneLine(address.Address)),
                AMethod);
            continue;
        }
        address.Name = OneLine(address.Name);
        result << address;
    }
    return result;
}

// The profile whose SMTP settings the mail goes with: the current one, or
// in a run of the scheduled-task program the profile the run works on.
const TConfigItem* MailProfile()
{
    const QString run = ScheduledRunProfile();
    if (!run.isEmpty()) {
        if (const TConfigItem* profile = ManagerSettings().FindConfigItemByName(run))
            return profile;
    }
    return ManagerSettings().CurrentConfigItem();
}

QString TextOf(IUnknown* AObject, HRESULT AStatus, const TBstr& AText)
{
    CheckAddonCall(AObject, AStatus);
    return FromBstr(AText.Get());
}

class TTb_SendEmailResponse final : public TTbInterfacedObject<ITb_SendEmailResponse> {
public:
    HRESULT get_ID(int32_t* Value) override
    {
        return Guard([&] { Out(Value, FID); });
    }
    HRESULT put_ID(int32_t ID) override
    {
        FID = ID;
        return S_OK;
    }
    HRESULT get_Status(E_Tb_EmailStatus* Value) override
    {
        return Guard([&] {
            if (!Value)
                throw EAddonCallFailed(std::string("Invalid pointer"));
            *Value = FStatus;
        });
    }
    HRESULT put_Status(E_Tb_EmailStatus Status) override
    {
        FStatus = Status;
        return S_OK;
    }
    HRESULT get_Message(BSTR* Value) override
    {
        return Guard([&] { Out(Value, FMessage); });
    }
    HRESULT put_Message(BSTR Message) override
    {
        FMessage = std::u16string(BstrView(Message));
        return S_OK;
    }

private:
    int32_t FID = 0;
    E_Tb_EmailStatus FStatus = TbES_Sent;
    std::u16string FMessage;
};

class TTb_EmailManager final : public TTbInterfacedObject<ITb_EmailManager> {
public:
    TTb_EmailManager() : FSender(std::make_unique<TEmailSender>()) { }

    // Names every setting a send needs that is missing; empty and true
    // when the settings are complete.
    HRESULT IsSettingsCorrect(BSTR* AMessage, VARIANT_BOOL* Result) override
    {
        return Guard([&] {
            if (!AMessage)
                throw EAddonCallFailed(std::string("Invalid pointer"));
            *AMessage = nullptr;  // the empty text
            QStringList missing;
            const TConfigItem* profile = MailProfile();
            if (!profile) {
                missing << QStringLiteral("There is no current connection profile whose e-mail "
                                          "settings could be used.");
            } else {
                const TSMTPSettings smtp = profile->SMTPSettings();
                FSender->Initialize(smtp);
                if (!FSender->IsSettingsValid())
                    missing << SharedCV(QStringLiteral("cvSMTP_EIdHostRequired"));
                if (smtp.NeedAuthentication && smtp.Username.trimmed().isEmpty())
                    missing << QStringLiteral(
                        "SMTP user name is missing. Please re-check your E-mail settings.");
                if (smtp.NeedAuthentication && smtp.Password.isEmpty())
                    missing << QStringLiteral(
                        "SMTP password is missing. Please re-check your E-mail settings.");
                if (SenderAddress(*profile).trimmed().isEmpty())
                    missing << QStringLiteral("The sender address (\"Send E-Mail from\") is "
                                              "missing. Please re-check your E-mail settings.");
            }
            Out(AMessage, U16(missing.join(u' ')));
            Out(Result, missing.isEmpty());
        });
    }
    HRESULT ShowSettings() override
    {
        return Guard([&] {
            const TAddonWindowSide& side = AddonWindowSide();
            if (!side.ShowEmailSettings) {
                AddLog(kNoWindow + QStringLiteral("the e-mail settings were not opened"),
                    QStringLiteral("TTb_EmailManager.ShowSettings"));
                return;
            }
            side.ShowEmailSettings();
        });
    }
    HRESULT SendEmail(ITb_SendEmailRequest* AParams, ITb_SendEmailResponse** Result) override
    {
        return Guard([&] {
            if (!Result)
                throw EAddonCallFailed(std::string("Invalid pointer"));
            *Result = nullptr;
            TComPtr<TTb_SendEmailResponse> response(new TTb_SendEmailResponse);
            response->put_ID(0);
            const QString method = QStringLiteral("TTb_EmailManager.SendEmail");
            try {
                Send(AParams, method);
                response->put_Status(TbES_Sent);
                const TBstr text(U16(SharedCV(QStringLiteral("cvEmailSentSuccessfully"))));
                response->put_Message(text.Get());
            } catch (const std::exception& E) {
                QString kind = QStringLiteral("EIdHostRequired");
                if (!dynamic_cast<const ESmtpHostRequired*>(&E))
                    SmtpFailureText(E, &kind);
                const QString message = SendFailureText(E);
                AddLog(kind + QStringLiteral(": ") + message, method);
                response->put_Status(TbES_Error);
                const TBstr text(U16(message));
                response->put_Message(text.Get());
            }
            *Result = static_cast<ITb_SendEmailResponse*>(response.Detach());
        });
    }
    // No record of sent mail is kept: no answer for any identifier.
    HRESULT GetEmailStatus(int32_t /*AId*/, ITb_SendEmailResponse** Result) override
    {
        return Guard([&] {
            if (!Result)
                throw EAddonCallFailed(std::string("Invalid pointer"));
            *Result = nullptr;
        });
    }

private:
    static QString SenderAddress(const TConfigItem& AProfile)
    {
        const QString key = QStringLiteral("SMTPFromAddress");
        return ManagerSettings().ValuePresent(key) ? AProfile.GetSettings(key) : QString();
    }

    void Send(ITb_SendEmailRequest* AParams, const QString& AMethod)
    {
        if (!AParams)
            throw EAddonCallFailed(std::string("Invalid pointer"));
        const TConfigItem* profile = MailProfile();
        if (!profile)
            throw ESmtpHostRequired();
        const QString from = OneLine(SenderAddress(*profile));
        const TSMTPSettings smtp = profile->SMTPSettings();
        FSender->Initialize(smtp);
        if (!FSender->IsSettingsValid())
            throw ESmtpHostRequired();

        TBstr sendTo;
        TBstr subject;
        TBstr body;
        const QString recipientText = TextOf(AParams, AParams->get_SendTo(sendTo.Put()), sendTo);
        const QString subjectText = TextOf(AParams, AParams->get_Subject(subject.Put()), subject);
        const QString bodyText = TextOf(AParams, AParams->get_Body(body.Put()), body);
        VARIANT_BOOL plain = VARIANT_TRUE;
        CheckAddonCall(AParams, AParams->get_IsPlainText(&plain));

        TEmailMessage message;
        PrepareEmailMessage(
            from, QString(), plain != VARIANT_FALSE, message, bodyText, QStringLiteral("UTF-8"));
        message.Recipients = RecipientsOf(recipientText, AMethod);
        if (message.Recipients.isEmpty())
            throw Exception(SharedCV(QStringLiteral("cvNoValidEmailAddressFound")));
        message.Subject = OneLine(subjectText);

        TComPtr<ITb_List> attachments;
        CheckAddonCall(AParams, AParams->get_Attachments(attachments.Put()));
        if (attachments) {
            int32_t count = 0;
            CheckAddonCall(attachments.Get(), attachments->get_Count(&count));
            for (int32_t i = 0; i < count; ++i) {
                TComPtr<ITb_Value> item;
                CheckAddonCall(attachments.Get(), attachments->get_Item(i, item.Put()));
                if (!item)
                    throw EPluginError(QStringLiteral("Attachment %1 is missing").arg(i));
                TBstr path;
                message.Attachments << EmailAttachmentOfFile(
                    TextOf(item.Get(), item->get_AsString(path.Put()), path));
            }
        }
        FSender->Send(message);
    }

    std::unique_ptr<TEmailSender> FSender;
};

class TTb_WebBrowser final : public TTbInterfacedObject<ITb_WebBrowser> {
public:
    HRESULT ShowOAuthLogin(BSTR ACaption, BSTR AURL, ITb_OAuthLoginEvents* AEvents) override
    {
        return Guard([&] {
            const QString caption = FromBstr(ACaption);
            const TAddonWindowSide& side = AddonWindowSide();
            if (!side.ShowOAuthLogin) {
                // The address may carry the add-on's keys: it is not logged.
                AddLog(kNoWindow
                        + QStringLiteral("the sign-in window \"%1\" was not opened")
                              .arg(OneLine(caption)),
                    QStringLiteral("TTb_WebBrowser.ShowOAuthLogin"));
                return;
            }
            const TComPtr<ITb_OAuthLoginEvents> events(AEvents);
            try {
                side.ShowOAuthLogin(caption, FromBstr(AURL), [events](const QString& AUrl) {
                    if (!events)
                        return false;
                    VARIANT_BOOL close = VARIANT_FALSE;
                    const TBstr url(U16(AUrl));
                    CheckAddonCall(events.Get(), events->OnAfterRedirect(url.Get(), &close));
                    return close != VARIANT_FALSE;
                });
            } catch (const std::exception& E) {
                AddLog(ExceptionText(E), QStringLiteral("TTb_OAuthLogin.ShowModalWithURL"));
                if (const auto utils = CommonUtilsMethods())
                    utils->ShowStdMessage_1(ExceptionText(E), 0);
            }
        });
    }
    HRESULT RunHtmlEditor(
        BSTR* AHtmlString, ITb_List* APopUpMacroList, VARIANT_BOOL* AResult) override
    {
        return Guard([&] {
            if (!AHtmlString || !AResult)
                throw EAddonCallFailed(std::string("Invalid pointer"));
            *AResult = VARIANT_FALSE;
            const QStringList macros = Tb_ListToStringList(APopUpMacroList);
            const TAddonWindowSide& side = AddonWindowSide();
            if (!side.RunHtmlEditor) {
                AddLog(kNoWindow + QStringLiteral("the HTML editor was not opened"),
                    QStringLiteral("TTb_WebBrowser.RunHtmlEditor"));
                return;
            }
            QString html = FromBstr(*AHtmlString);
            if (!side.RunHtmlEditor(html, macros))
                return;
            BSTR edited = SysAllocString(U16(html));
            SysFreeString(*AHtmlString);
            *AHtmlString = edited;
            *AResult = VARIANT_TRUE;
        });
    }

private:
    // The macros of the list in order; a failure while reading is logged and
    // keeps the macros read so far.
    static QStringList Tb_ListToStringList(ITb_List* AList)
    {
        QStringList result;
        if (!AList)
            return result;
        try {
            int32_t count = 0;
            CheckAddonCall(AList, AList->get_Count(&count));
            for (int32_t i = 0; i < count; ++i) {
                TComPtr<ITb_Value> item;
                CheckAddonCall(AList, AList->get_Item(i, item.Put()));
                if (!item)
                    throw EPluginError(QStringLiteral("Macro %1 is missing").arg(i));
                TBstr text;
                result << TextOf(item.Get(), item->get_AsString(text.Put()), text);
            }
        } catch (const std::exception& E) {
            AddLog(ExceptionText(E), QStringLiteral("TTb_WebBrowser.Tb_ListToStringList"));
        }
        return result;
    }
};

}  // namespace

}  // namespace mailandbrowser

void AddMailAndBrowserClasses(TServedClassList& AList)
{
    using namespace addon;
    using namespace mailandbrowser;
    AList.emplace_back(CLSID_Tb_EmailManager, [] {
        return static_cast<IUnknown*>(static_cast<ITb_EmailManager*>(new TTb_EmailManager));
    });
    AList.emplace_back(CLSID_Tb_WebBrowser,
        [] { return static_cast<IUnknown*>(static_cast<ITb_WebBrowser*>(new TTb_WebBrowser)); });
}

}  // namespace tb
