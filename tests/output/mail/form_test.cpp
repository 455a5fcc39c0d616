// The e-mail form against a loopback SMTP server: what is sent, what the user is told, and that
// the window stays served (and cannot be closed) while a message goes out, whatever the server
// does.
#include "output/mail/FormSendMail.h"

#include "../OutputTestSupport.h"
#include "MailTestSupport.h"
#include "lang/Lang_admin.h"
#include "platform/ProgramObject.h"
#include "platform/Ui.h"
#include "workspace/settings/FormUstawieniaProgramu.h"
#include "workspace/tree/AlbumTree.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <chrono>

using namespace mailtest;

namespace {

// Fixture for every test: a fresh TFormSendMail, a scripted UI that records what the user is told,
// the program's mail settings pointed at the loopback address with no SSL and no login, and a 300
// KiB album written to disk.
class SendMailForm : public outputtest::OutputFixture {
protected:
    void SetUp() override {
        OutputFixture::SetUp();
        // Only the host is set here; each test sets SMTPPort to the port its own sink or fake
        // server reports.
        G().SMTPSerwer = QStringLiteral("127.0.0.1");
        // No user or password by default, so no login is attempted. The wrong-password case and
        // LogsInWithThePassword set their own credentials.
        G().SMTPUser.clear();
        G().SMTPPass.clear();
        G().gSMTPSSL = false;
        G().SMTPOd = QStringLiteral("Jan Żółć");
        G().SMTPEmail = QStringLiteral("jan@example.test");
        G().SMTPKopiaDo.clear();
        // PrepareMail replaces {name} with the album name it is given, and the capitalised {Name}
        // stays as typed. For example, "Wakacje 2024" gives the subject "Album: Wakacje 2024".
        G().MailTemat = QStringLiteral("Album: {name}");
        G().MailTresc = QStringLiteral("W załączniku album {name}.\n{Name} zostaje.");
        album = G().PathAlbumyPDF + "Wakacje.pdf";
        // 307200 bytes of blob become 409600 base64 characters (400 KiB) before line breaks and
        // headers are added. That is why the progress bar's maximum, counted in kilobytes, is
        // expected above 400.
        albumBytes = "%PDF-1.5\n" + BinaryBlob(300 * 1024);
        WriteFile(album, albumBytes);
    }

    // Fills the recipient, presses "Wyślij", waits for the outcome and returns what the user was
    // told.
    QStringList Send(const QString &to) {
        form.AdvEditSendto->setText(to);
        // The history is cleared first, so Messages() returns only what this one attempt told the
        // user.
        ui->ClearHistory();
        form.Button2->click();
        // This waits only until Connected() is false. It therefore also ends for clicks that never
        // start a connection, such as the validation failures.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !form.Connected(); }, 30000));
        return ui->Messages();
    }

    // The program's account with the given waits.
    void UseWaits(std::chrono::milliseconds stall, std::chrono::milliseconds endReply) {
        // The account is built when the send starts, from the current settings, with only the two
        // waits overridden. Host, port and credentials set later in the test are still picked up.
        // stall and endReply are captured by value.
        form.AccountSource = [=] {
            mail::MailAccount a = mail::MailAccount::FromProgramSettings();
            a.Waits.Stall = stall;
            a.Waits.EndReply = endReply;
            return a;
        };
    }

    // Compared through Translate, so the checks do not depend on the interface language.
    QString Success() const { return Translate("KOM", "Wiadomość została wysłana pomyślnie!"); }

    platform::ScopedScriptedUi ui;
    TFormSendMail form;
    QString album;
    QByteArray albumBytes;
};

} // namespace

// PrepareMail resets the recipient, copies SMTPKopiaDo into the copy field, fills subject and body
// from the templates, shows the attachment count, and hides the progress bar and Button5.
TEST_F(SendMailForm, PrepareMailFillsTheFields) {
    G().SMTPKopiaDo = QStringLiteral("archiwum@example.test");
    form.AdvEditSendto->setText(QStringLiteral("old@example.test"));
    form.Attachments = {album};
    form.PrepareMail(QStringLiteral("Wakacje 2024"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Wyślij wiadomość"));
    EXPECT_TRUE(form.AdvEditSendto->text().isEmpty());
    EXPECT_EQ(form.AdvEditKopia->text(), "archiwum@example.test");
    EXPECT_EQ(form.AdvEditTemat->text(), "Album: Wakacje 2024");
    EXPECT_EQ(form.MemoBody->toPlainText(),
              QStringLiteral("W załączniku album Wakacje 2024.\n{Name} zostaje."));
    EXPECT_EQ(form.LabelZalaczniki->text(), Translate("KOM", "Załączniki") + " (1) ");
    EXPECT_TRUE(form.ProgressBar1->isHidden());
    EXPECT_TRUE(form.Button5->isHidden());
}

TEST_F(SendMailForm, EmptyRecipientSendsNothing) {
    SmtpSink sink;
    // A port of 0 means the sink did not start, so the test stops before the settings are pointed
    // anywhere.
    ASSERT_GT(sink.Port(), 0);
    G().SMTPPort = sink.Port();
    form.Attachments = {album};
    form.PrepareMail(QStringLiteral("Wakacje"));
    // Validation stops the send before any connection: there is one message, no bar, and the sink
    // receives nothing.
    EXPECT_EQ(Send(QString()), QStringList{Translate("KOM", "Wypełnij pole: [Wyślij do]")});
    EXPECT_TRUE(form.ProgressBar1->isHidden());
    EXPECT_TRUE(sink.Messages().isEmpty());
}

TEST_F(SendMailForm, SendsTheAlbumSelectedInTheTree) {
    SmtpSink sink;
    ASSERT_GT(sink.Port(), 0);
    G().SMTPPort = sink.Port();
    G().SMTPKopiaDo = QStringLiteral("Łucja <lucja@example.test>");

    // The tree's send item, as the main window wires it: the open album is "Zima", the album
    // selected in the tree is Wakacje.pdf.
    tree::AlbumTree albumTree;
    // Reads the album folders, so the PDF albums root has exactly the one Wakacje.pdf that SetUp
    // wrote.
    albumTree.RefreshAlbumTree(true, true, true, false);
    // The subject uses the open album's name ("Zima"), while the attachment is the selected path.
    // The later checks tell the two apart: the subject is "Album: Zima" and the file is
    // Wakacje.pdf.
    albumTree.OnSendAlbum = [this](const QString &path) {
        SendAlbumByMail(form, path, QStringLiteral("Zima"));
    };
    ASSERT_EQ(albumTree.Root(albumTree.PdfAlbumsRoot()).Children.size(), 1u);
    albumTree.Select({albumTree.PdfAlbumsRoot(), 0});

    QStringList told;
    // The send item shows the form modally. This answer runs inside that modal, performs the send,
    // then rejects to close the form, so Wylijalbummailem1Click returns only after the outcome.
    ui->AnswerModal([&](QDialog *) {
        told = Send(QStringLiteral("ola@example.test"));
        return QDialog::Rejected;
    });
    albumTree.Wylijalbummailem1Click();
    EXPECT_EQ(told, QStringList{Success()});
    EXPECT_EQ(form.Attachments, QStringList{album});
    EXPECT_TRUE(form.ProgressBar1->isHidden());
    EXPECT_FALSE(form.Connected());
    // The bar counted the message's kilobytes (300 KiB of album in base64) to the end.
    EXPECT_GT(form.ProgressBar1->maximum(), 400);
    // A full bar after success shows that every kilobyte was counted, not just the start of the
    // transfer.
    EXPECT_EQ(form.ProgressBar1->value(), form.ProgressBar1->maximum());

    ASSERT_EQ(sink.Messages().size(), 1);
    // The envelope lists the sender first, then the To address, then the copy address stripped of
    // its display name "Łucja".
    EXPECT_EQ(sink.Envelope(1), (QStringList{"jan@example.test", "ola@example.test", "lucja@example.test"}));
    const QJsonObject mail = ParseMail(ReadFile(sink.Messages()[0]));
    EXPECT_EQ(mail["subject"].toString(), "Album: Zima");
    EXPECT_EQ(mail["from"].toString(), QStringLiteral("Jan Żółć <jan@example.test>"));
    EXPECT_EQ(mail["to"].toString(), "ola@example.test");
    EXPECT_EQ(mail["cc"].toString(), QStringLiteral("Łucja <lucja@example.test>"));
    EXPECT_EQ(mail["content_type"].toString(), "multipart/mixed");
    EXPECT_EQ(Lf(mail["body"].toString()), QStringLiteral("W załączniku album Zima.\n{Name} zostaje."));
    const QJsonArray parts = mail["parts"].toArray();
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(parts[1].toObject()["filename"].toString(), "Wakacje.pdf");
    // The attachment survives the base64 round trip byte for byte.
    EXPECT_EQ(QByteArray::fromBase64(parts[1].toObject()["data"].toString().toLatin1()), albumBytes);
}

// With no attachment the message is a single text/plain part. With an empty SMTPKopiaDo the
// envelope holds only the sender and the one recipient.
TEST_F(SendMailForm, NoAttachmentsMakesAPlainTextMessage) {
    SmtpSink sink;
    ASSERT_GT(sink.Port(), 0);
    G().SMTPPort = sink.Port();
    form.Attachments.clear();
    form.PrepareMail(QStringLiteral("Wakacje"));
    EXPECT_EQ(Send(QStringLiteral("ola@example.test")), QStringList{Success()});
    ASSERT_EQ(sink.Messages().size(), 1);
    EXPECT_EQ(sink.Envelope(1).size(), 2) << "no copy recipient";
    EXPECT_EQ(ParseMail(ReadFile(sink.Messages()[0]))["content_type"].toString(), "text/plain");
}

// Three ways a send can fail: nothing listening, the server refusing the message with 554, and
// authentication rejected with 535. Each must produce exactly one error-kind message that contains
// the reason.
TEST_F(SendMailForm, FailuresAreReportedAndNothingIsClaimedSent) {
    struct Case {
        const char *what;
        QStringList sinkOptions; // empty name: no server at all
        bool serverRuns;
        QString user, password;
        const char *reason; // part of the text the user is shown
    } cases[] = {
        {"no server", {}, false, {}, {}, "Nie można połączyć się z serwerem poczty"},
        {"message refused", {"--refuse"}, true, {}, {}, "554 5.7.1 Message refused"},
        {"wrong password",
         {"--user", "jan", "--password", "tajne-haslo"},
         true,
         "jan",
         "zle-haslo-123",
         "535"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<SmtpSink> sink;
        if (c.serverRuns) {
            sink = std::make_unique<SmtpSink>(c.sinkOptions);
            ASSERT_GT(sink->Port(), 0);
            G().SMTPPort = sink->Port();
        } else {
            // No server is started for this case, so the connection itself fails.
            G().SMTPPort = ClosedPort();
        }
        // Set on every pass, because G() keeps its values across the loop's iterations. Cases
        // without a user clear the credentials left by an earlier case.
        G().SMTPUser = c.user;
        G().SMTPPass = c.password;
        form.Attachments = {album};
        // Called again on each pass, so every case starts from freshly filled fields.
        form.PrepareMail(QStringLiteral("Wakacje"));
        const QStringList told = Send(QStringLiteral("ola@example.test"));
        ASSERT_EQ(told.size(), 1) << told.join('\n').toStdString();
        EXPECT_EQ(ui->History().back().kind, "error") << told[0].toStdString();
        EXPECT_NE(told[0], Success());
        EXPECT_TRUE(told[0].contains(QString::fromUtf8(c.reason))) << told[0].toStdString();
        // The password the user typed must never appear in the error text.
        if (!c.password.isEmpty())
            EXPECT_FALSE(told[0].contains(c.password)) << "the password was shown";
        // Unlike a successful send, a failure leaves the bar visible.
        EXPECT_FALSE(form.ProgressBar1->isHidden()) << "the bar stays until the next successful send";
        EXPECT_FALSE(form.Connected());
        if (sink)
            EXPECT_TRUE(sink->Messages().isEmpty());
    }
}

// The To and Kopia fields accept commas and semicolons as separators, quoted names that contain
// commas, and bare addresses. All recipients get one message. In the third case ola appears in
// both fields but is listed once in the envelope, after the To addresses: lucja, zolc, ola, biuro.
TEST_F(SendMailForm, EveryAddressOfBothFieldsGetsTheAlbum) {
    struct Case {
        const char *what;
        QString to, cc;
        QStringList envelope;         // RCPT TO, in order
        QStringList toNames, ccNames; // "name <address>" as the reader decodes the headers
    } cases[] = {
        {"two recipients, as typed in the fault report",
         QStringLiteral("Ola <ola@example.test>, Ala <ala@example.test>"),
         {},
         {"ola@example.test", "ala@example.test"},
         {"Ola <ola@example.test>", "Ala <ala@example.test>"},
         {}},
        {"two bare addresses",
         QStringLiteral("ola@example.test, ala@example.test"),
         {},
         {"ola@example.test", "ala@example.test"},
         {" <ola@example.test>", " <ala@example.test>"},
         {}},
        {"three recipients, Polish names, commas in quotes, copies",
         QStringLiteral("\"Kowalska, Łucja\" <lucja@example.test>; Żółć Gęślą <zolc@example.test>, "
                        "ola@example.test"),
         QStringLiteral("\"Biuro, księgowość\" <biuro@example.test>; Ola <ola@example.test>"),
         {"lucja@example.test", "zolc@example.test", "ola@example.test", "biuro@example.test"},
         {QStringLiteral("Kowalska, Łucja <lucja@example.test>"),
          QStringLiteral("Żółć Gęślą <zolc@example.test>"), " <ola@example.test>"},
         {QStringLiteral("Biuro, księgowość <biuro@example.test>"), "Ola <ola@example.test>"}},
    };
    const auto addresses = [](const QJsonObject &mail, const char *field) {
        QStringList out;
        for (const QJsonValue &v : mail[QLatin1String(field) + QLatin1String("_addresses")].toArray())
            out << v.toObject()["name"].toString() + " <" + v.toObject()["address"].toString() + ">";
        return out;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SmtpSink sink;
        ASSERT_GT(sink.Port(), 0);
        G().SMTPPort = sink.Port();
        G().SMTPKopiaDo = c.cc;
        form.Attachments = {album};
        form.PrepareMail(QStringLiteral("Wakacje"));
        EXPECT_EQ(Send(c.to), QStringList{Success()});
        ASSERT_EQ(sink.Messages().size(), 1) << "one message for all recipients";
        // The envelope always starts with SMTPEmail as the sender, followed by the case's
        // recipients in order.
        EXPECT_EQ(sink.Envelope(1), QStringList{"jan@example.test"} + c.envelope);
        const QJsonObject mail = ParseMail(ReadFile(sink.Messages()[0]));
        EXPECT_EQ(addresses(mail, "to"), c.toNames);
        EXPECT_EQ(addresses(mail, "cc"), c.ccNames);
        // An empty defects array means the reader found nothing malformed in that header.
        EXPECT_TRUE(mail["to_defects"].toArray().isEmpty());
        EXPECT_TRUE(mail["cc_defects"].toArray().isEmpty());
    }
}

// One unusable address anywhere stops the whole send before connecting. The message names the
// field, focus moves to that field's edit, what was typed stays, and the message is not of the
// error kind.
TEST_F(SendMailForm, ABadAddressAmongGoodOnesSendsNothing) {
    SmtpSink sink;
    ASSERT_GT(sink.Port(), 0);
    G().SMTPPort = sink.Port();
    struct Case {
        const char *what;
        QString to, cc;
        QString told; // the start of what the user is told
        // A pointer to the line edit that should hold focus once the message has been shown.
        QLineEdit *TFormSendMail::*focus;
    } cases[] = {
        {"Polish letters before the @",
         QStringLiteral("ola@example.test, Łucja <łucja@example.test>, ala@example.test"),
         {},
         QStringLiteral("Adresu „Łucja <łucja@example.test>” z pola [Wyślij do] nie można użyć: część adresu "
                        "przed znakiem @ może zawierać tylko znaki ASCII, bez polskich liter."),
         &TFormSendMail::AdvEditSendto},
        {"a name with a comma, not quoted",
         QStringLiteral("Kowalska, Łucja <lucja@example.test>"),
         {},
         QStringLiteral("„Kowalska” z pola [Wyślij do] nie jest poprawnym adresem e-mail."),
         &TFormSendMail::AdvEditSendto},
        {"a bad copy address", QStringLiteral("ola@example.test"),
         QStringLiteral("biuro@example.test; ala(at)example.test"),
         QStringLiteral("„ala(at)example.test” z pola [Kopia do] nie jest poprawnym adresem e-mail."),
         &TFormSendMail::AdvEditKopia},
        {"separators only",
         QStringLiteral(" , ; "),
         {},
         QStringLiteral("Wypełnij pole: [Wyślij do]"),
         &TFormSendMail::AdvEditSendto},
    };
    // The form is shown, so that the focus check tests a real focus move.
    form.show();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        G().SMTPKopiaDo = c.cc;
        form.Attachments = {album};
        form.PrepareMail(QStringLiteral("Wakacje"));
        // Hidden before every case, so a hidden bar afterwards can only mean that this case
        // started nothing.
        form.ProgressBar1->hide();
        const QStringList told = Send(c.to);
        ASSERT_EQ(told.size(), 1);
        EXPECT_TRUE(told[0].startsWith(c.told)) << told[0].toStdString();
        EXPECT_NE(ui->History().back().kind, "error");
        EXPECT_TRUE(form.ProgressBar1->isHidden()) << "nothing was started";
        EXPECT_EQ(form.focusWidget(), form.*c.focus);
        EXPECT_EQ(form.AdvEditSendto->text(), c.to) << "what was typed stays";
    }
    // Checked after all cases: none of them reached the server.
    EXPECT_TRUE(sink.Messages().isEmpty());
}

TEST_F(SendMailForm, LogsInWithThePassword) {
    // The sink accepts the message only after a login with exactly these credentials, including
    // the non-ASCII password.
    SmtpSink sink({"--user", "jan", "--password", "Zażółć-1"});
    ASSERT_GT(sink.Port(), 0);
    G().SMTPPort = sink.Port();
    G().SMTPUser = QStringLiteral("jan");
    G().SMTPPass = QStringLiteral("Zażółć-1");
    form.Attachments = {album};
    form.PrepareMail(QStringLiteral("Wakacje"));
    EXPECT_EQ(Send(QStringLiteral("ola@example.test")), QStringList{Success()});
    ASSERT_EQ(sink.Messages().size(), 1);
    // The stored message must not carry the password.
    EXPECT_FALSE(ReadFile(sink.Messages()[0]).contains("Zażółć-1"));
}

// A 10 ms timer on the form measures the longest gap between its ticks. A gap under 250 ms shows
// the event loop kept running during the whole send. While connected, each tick also tries every
// way to send again or to close the window.
TEST_F(SendMailForm, WindowIsServedThroughoutAndTheOutcomeComesWithinTheWaits) {
    using namespace std::chrono;
    using Clock = steady_clock;
    const QString waiting = QString::fromUtf8("Serwer sprawdza wiadomość…");
    const QString maybeSent = QStringLiteral("Serwer mógł mimo to przyjąć wiadomość");
    struct Case {
        const char *what;
        QStringList rules; // the server's script (smtp_fake.py)
        milliseconds endReply;
        QString told;        // the start of what the user is told, or a part of it
        QString toldToo;     // another part ("": none)
        bool showsWait;      // the bar says (long enough to be seen) that the answer is awaited
        // For cases that show the wait, this is measured from the first tick showing the waiting
        // text; otherwise from the click. For example, a silent end of message with EndReply of 2
        // s must end within 2 + 5 = 7 s of the waiting text.
        milliseconds within; // from the message's last byte to the outcome
    } cases[] = {
        {"answers the end after longer than a stall",
         {"--delay", "END=2"},
         seconds(10),
         Success(),
         {},
         true,
         seconds(5)},
        {"never answers the end of the message",
         {"END=SILENT"},
         seconds(2),
         QStringLiteral(
             "Cała wiadomość została wysłana, ale serwer nie odpowiedział na jej zakończenie w ciągu 2 "
             "sekund."),
         maybeSent,
         true,
         seconds(2 + 5)},
        {"answers 250 and never answers QUIT",
         {"QUIT=SILENT"},
         seconds(10),
         Success(),
         {},
         false,
         seconds(5)},
        {"answers with a code outside 2xx-5xx",
         {"END=999 what"},
         seconds(10),
         QStringLiteral("Odpowiedź serwera: 999 what"),
         maybeSent,
         false,
         seconds(5)},
    };
    form.Attachments = {album};
    form.PrepareMail(QStringLiteral("Wakacje"));
    form.show();
    int settingsOpened = 0;
    // Replaced by a counter, so any Button4 click that got through while sending would show up as
    // a non-zero count.
    form.OpenMailSettings = [&] { ++settingsOpened; };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FakeSmtp fake(c.rules);
        ASSERT_GT(fake.Port(), 0);
        G().SMTPPort = fake.Port();
        // Stall is 2 s in every case. Only the end-of-message wait varies, which lets the first
        // case answer after a stall and still count as sent.
        UseWaits(seconds(2), c.endReply);
        form.AdvEditSendto->setText(QStringLiteral("ola@example.test"));
        ui->ClearHistory();

        // A timer of the form's, and the guards tried on each of its ticks.
        Clock::time_point lastTick = Clock::now(), waitShown{};
        milliseconds longestGap{0};
        bool closedWhileSending = false;
        QTimer timer(&form);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            const Clock::time_point now = Clock::now();
            longestGap = std::max(longestGap, duration_cast<milliseconds>(now - lastTick));
            lastTick = now;
            // The guards are tried only while a send runs. Afterwards the same clicks would really
            // close the form or start a new send.
            if (!form.Connected())
                return;
            // Records the first tick on which the bar shows the waiting text. Later ticks keep
            // that first time.
            if (form.ProgressBar1->isTextVisible() && form.ProgressBar1->text() == waiting &&
                waitShown == Clock::time_point{})
                waitShown = now;
            form.Button2->click(); // a second send is ignored
            form.Button1->click(); // "Zamknij" is refused
            form.Button4->click(); // so are the mail settings
            form.reject();         // Esc too
            form.close();          // and the window's close button
            // Any close that got through would leave the form invisible.
            closedWhileSending |= !form.isVisible();
        });
        timer.start(10);
        const Clock::time_point started = Clock::now();
        form.Button2->click();
        // The click returns before the outcome, so the send must still be running here; otherwise
        // the gap check would prove nothing.
        EXPECT_TRUE(form.Connected());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form.Connected(); }, 30000));
        const Clock::time_point ended = Clock::now();
        timer.stop();

        EXPECT_LT(longestGap, milliseconds(250)) << "the window was not served for that long";
        EXPECT_FALSE(closedWhileSending);
        EXPECT_EQ(settingsOpened, 0);
        EXPECT_TRUE(form.Button5->isHidden());
        if (c.showsWait)
            EXPECT_NE(waitShown, Clock::time_point{});
        // The outcome must arrive within the case's deadline, counted from the point given by its
        // showsWait.
        EXPECT_LE(ended - (c.showsWait ? waitShown : started), c.within);
        const QStringList told = ui->Messages();
        ASSERT_EQ(told.size(), 1) << told.join('\n').toStdString();
        EXPECT_TRUE(told[0].contains(c.told)) << told[0].toStdString();
        EXPECT_TRUE(told[0].contains(c.toldToo)) << told[0].toStdString();
        // Even timeouts and odd codes never claim the message was not sent, because the server may
        // have accepted it.
        EXPECT_FALSE(told[0].contains(QStringLiteral("nie została wysłana"))) << told[0].toStdString();
        // The waiting text is cleared once the outcome is known.
        EXPECT_FALSE(form.ProgressBar1->isTextVisible());
    }
    // Once the send is over, "Zamknij" does close the window; the refusals applied only while
    // sending.
    form.Button1->click();
    EXPECT_FALSE(form.isVisible());
}

// The server never answers the end of the message and EndReply is 20 s. Even so, deleting the form
// must return within 2 s, and nothing may be reported afterwards.
TEST_F(SendMailForm, ClosingTheProgramWhileSendingStopsTheSending) {
    using namespace std::chrono;
    FakeSmtp fake({"END=SILENT"});
    ASSERT_GT(fake.Port(), 0);
    G().SMTPPort = fake.Port();
    // Created on the heap, so it can be deleted in the middle of a send.
    auto *sending = new TFormSendMail;
    sending->AccountSource = [] {
        mail::MailAccount a = mail::MailAccount::FromProgramSettings();
        a.Waits.EndReply = seconds(20);
        return a;
    };
    sending->Attachments = {album};
    sending->PrepareMail(QStringLiteral("Wakacje"));
    sending->AdvEditSendto->setText(QStringLiteral("ola@example.test"));
    ui->ClearHistory();
    sending->Button2->click();
    // The sending thread waits inside the transfer library for the server's answer.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sending->ProgressBar1->isTextVisible(); }, 10000));
    const auto started = steady_clock::now();
    delete sending;
    EXPECT_LT(steady_clock::now() - started, seconds(2));
    // Runs the event loop, so any signal queued before the deletion would be delivered and show a
    // message now.
    QTest::qWait(100); // nothing queued for the form is delivered
    EXPECT_TRUE(ui->Messages().isEmpty());
}

TEST_F(SendMailForm, MailSettingsButtonOpensTheEmailPage) {
    TFormUstawieniaProgramu settings;
    // Installs this settings form as the program's instance, which Button4 then opens modally.
    platform::ProgramObject<TFormUstawieniaProgramu>::Scope installed(settings);
    int page = 0;
    ui->AnswerModal([&](QDialog *) {
        // Reads the page while the modal is open, before it is rejected.
        page = settings.Logic().PageMode();
        return QDialog::Rejected;
    });
    form.Button4->click();
    EXPECT_EQ(page, settings::PageEmail);
    // Confirms the settings dialog really opened and used the scripted answer.
    EXPECT_TRUE(ui->AllAnswersUsed());
}
