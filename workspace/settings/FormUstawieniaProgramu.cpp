/*
 * Builds the program settings dialog as five tab pages of labelled fields: general folders and
 * options, e-mail account, mail template, photo appearance and album information. The values live
 * in m_logic: showEvent copies its Controls and AlbumInfo into the widgets each time the dialog is
 * shown, and the save button copies the widgets back and saves, closing the dialog only when
 * saving succeeds. The appearance controls are the exception: they write into m_logic.Style() at
 * once, and RefreshStyleControls repaints the preview panels from that style. SetAlbumInfo and
 * SetProjectFile fill both m_logic and the matching widgets.
 */
#include "workspace/settings/FormUstawieniaProgramu.h"

#include "platform/LineBreaks.h"
#include "platform/FormAccess.h"
#include "platform/MemoEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QLineEdit *lineEdit(const char *name, QWidget *parent) {
    // Object names are set on every control so that code elsewhere can look the controls up by
    // name.
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    return e;
}

QPushButton *button(const char *name, const QString &caption, QWidget *parent) {
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    return b;
}

QCheckBox *checkBox(const char *name, const QString &caption, QWidget *parent) {
    auto *c = new QCheckBox(caption, parent);
    c->setObjectName(name);
    return c;
}

// A labelled row; the label is the control's buddy and accessible name.
QLabel *addRow(QFormLayout *form, const QString &caption, QWidget *field, const char *labelName = nullptr) {
    // A label without a given name keeps Qt's empty object name.
    auto *label = new QLabel(caption);
    if (labelName)
        label->setObjectName(labelName);
    label->setBuddy(field);
    // The field's accessible name is the same caption, so a screen reader announces the field by
    // its label text.
    field->setAccessibleName(caption);
    form->addRow(label, field);
    return label;
}

// Folders and names are read whole, not by their last letters.
void wideField(QLineEdit *edit) {
    // The minimum width is about 58 average characters of the edit's own font, for example 58 * 7
    // = 406 pixels when the average character is 7 pixels wide.
    edit->setMinimumWidth(edit->fontMetrics().averageCharWidth() * 58);
}

// Pages holding a memo: each label above its field, every field the page's full width (beside
// the labels the fields would share the width with a column that is empty below the labels).
void labelsAboveFields(QFormLayout *form) {
    form->setRowWrapPolicy(QFormLayout::WrapAllRows);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
}

void showTextStyle(QLabel *panel, const PhotoTextStyle &s) {
    QFont f(s.fontName);
    // A size of zero or less leaves the font at its default point size, so the preview still shows
    // text.
    if (s.fontSize > 0)
        f.setPointSize(s.fontSize);
    f.setBold(s.bold);
    f.setItalic(s.italic);
    // The font and both colours go onto the preview label itself, which is why the label has to
    // fill its background to show the background colour.
    panel->setFont(f);
    QPalette p = panel->palette();
    p.setColor(QPalette::Window, TColorToQColor(s.background));
    p.setColor(QPalette::WindowText, TColorToQColor(s.fontColor));
    panel->setPalette(p);
}

} // namespace

TFormUstawieniaProgramu::TFormUstawieniaProgramu(QWidget *parent) : QDialog(parent) {
    setObjectName("FormUstawieniaProgramu");
    setWindowTitle(QStringLiteral("Ustawienia programu"));
    // The style previews can only be painted once build() has created their panels, so the order
    // of these two calls matters.
    build();
    RefreshStyleControls();
}

void TFormUstawieniaProgramu::build() {
    auto *top = new QVBoxLayout(this);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName("PageControl1");
    // Every tab caption in full: the dialog is as wide as its tabs, with no scroll arrows.
    PageControl->setUsesScrollButtons(false);
    // Without ElideNone, long Polish tab captions could be shortened with an ellipsis instead of
    // widening the dialog.
    PageControl->tabBar()->setElideMode(Qt::ElideNone);
    top->addWidget(PageControl);

    // Folder edits cannot be typed into; their browse button chooses a folder.
    auto folderRow = [this](QFormLayout *form, const char *name, const QString &caption) {
        // Each folder row is a container holding the edit and its browse button, with zero margins
        // so it lines up with the other form fields.
        auto *row = new QWidget;
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        QLineEdit *edit = lineEdit(name, row);
        edit->setReadOnly(true);
        wideField(edit);
        auto *browse = new QToolButton(row);
        browse->setObjectName(QString::fromLatin1(name) + "Browse");
        browse->setText(QStringLiteral("..."));
        browse->setAccessibleName(QStringLiteral("Wybierz folder: %1").arg(caption));
        h->addWidget(edit);
        h->addWidget(browse);
        // BrowseFolder starts from the edit's current text and writes the chosen folder back into
        // that same string; the edit changes only when it returns true, so a cancelled dialog
        // keeps the old folder.
        connect(browse, &QToolButton::clicked, this, [edit] {
            QString text = edit->text();
            if (settings::SettingsLogic::BrowseFolder(text))
                edit->setText(text);
        });
        // addRow makes the row container the label's buddy and gives it the caption; the buddy and
        // accessible name are then moved to the edit itself, so the label's shortcut focuses the
        // edit.
        QLabel *label = addRow(form, caption, row);
        label->setBuddy(edit);
        edit->setAccessibleName(caption);
        // The label is returned with the edit so the caller can hide the whole row.
        return std::pair{edit, label};
    };

    // General page.
    auto *general = new QWidget;
    general->setObjectName("TabSheetKopia");
    auto *gForm = new QFormLayout(general);
    AdvDirectoryEditFolderNaProjekty =
        folderRow(gForm, "AdvDirectoryEditFolderNaProjekty", QString::fromUtf8("Folder na projekty albumów"))
            .first;
    AdvDirectoryEditFolderNaPlikiPDF =
        folderRow(gForm, "AdvDirectoryEditFolderNaPlikiPDF", QStringLiteral("Folder na albumy PDF")).first;
    {
        auto [edit, label] =
            folderRow(gForm, "AdvDirectoryEditFolderNaPlikiHTML", QStringLiteral("Folder na albumy HTML"));
        AdvDirectoryEditFolderNaPlikiHTML = edit;
        gForm->setRowVisible(label, false);
    }
    AdvEditAutorZdjec = lineEdit("AdvEditAutorZdjec", general);
    wideField(AdvEditAutorZdjec);
    addRow(gForm, QString::fromUtf8("Autor zdjęć"), AdvEditAutorZdjec);
    // The tooltip text describes how the author text is used when photos and albums are saved.
    AdvEditAutorZdjec->setToolTip(QString::fromUtf8(
        "Dopóki ten tekst nie zostanie zmieniony, zdjęcia i albumy nie zawierają informacji o autorze."));
    AdvOfficeCheckBoxSprUpdate =
        checkBox("AdvOfficeCheckBoxSprUpdate",
                 QStringLiteral("Automatycznie sprawdzaj czy jest nowa wersja programu"), general);
    gForm->addRow(AdvOfficeCheckBoxSprUpdate);
    AdvOfficeCheckBoxMaxStart = checkBox("AdvOfficeCheckBoxMaxStart",
                                         QString::fromUtf8("Maksymalizuj okno główne programu"), general);
    gForm->addRow(AdvOfficeCheckBoxMaxStart);
    AdvFileNameEditPlikPDF = lineEdit("AdvFileNameEditPlikPDF", general);
    addRow(gForm, QString::fromUtf8("Wskaż plik do podglądu plików PDF"), AdvFileNameEditPlikPDF);
    // The PDF viewer row is hidden too, yet its text still makes the round trip through
    // controlsToWidgets and widgetsToControls.
    gForm->setRowVisible(AdvFileNameEditPlikPDF, false);
    PageControl->addTab(general, QString::fromUtf8("Ogólne"));

    // E-mail page.
    auto *mail = new QWidget;
    mail->setObjectName("TabSheetOdtwarzanie");
    auto *mForm = new QFormLayout(mail);
    Label1 = new QLabel(
        QString::fromUtf8("Konto Gmail (smtp.gmail.com) wymaga portu 465 i zaznaczenia opcji „Użyj SSL”."),
        mail);
    Label1->setObjectName("Label1");
    // Word wrap lets the long hint use several lines instead of widening the form.
    Label1->setWordWrap(true);
    mForm->addRow(Label1);
    AdvEditSMTPSerwer = lineEdit("AdvEditSMTPSerwer", mail);
    addRow(mForm, QStringLiteral("Nazwa serwera SMTP"), AdvEditSMTPSerwer);
    AdvEditSMTPPort = lineEdit("AdvEditSMTPPort", mail);
    // The validator accepts only whole numbers from 0 to 65535, but the port is still stored as
    // text in Controls.SMTPPort.
    AdvEditSMTPPort->setValidator(new QIntValidator(0, 65535, AdvEditSMTPPort));
    addRow(mForm, QStringLiteral("Numer portu"), AdvEditSMTPPort);
    AdvEditSMTPUser = lineEdit("AdvEditSMTPUser", mail);
    addRow(mForm, QString::fromUtf8("Nazwa użytkownika"), AdvEditSMTPUser);
    AdvEditSMTPPass = lineEdit("AdvEditSMTPPass", mail);
    // The password is masked while typed; its plain text still goes to Controls.SMTPPass when
    // saving.
    AdvEditSMTPPass->setEchoMode(QLineEdit::Password);
    addRow(mForm, QString::fromUtf8("Hasło"), AdvEditSMTPPass);
    AdvEditSMTPOd = lineEdit("AdvEditSMTPOd", mail);
    addRow(mForm, QString::fromUtf8("Nazwa nadawcy wiadomości"), AdvEditSMTPOd);
    AdvEditSMTPEmail = lineEdit("AdvEditSMTPEmail", mail);
    addRow(mForm, QStringLiteral("Adres e-mail nadawcy"), AdvEditSMTPEmail);
    AdvEditKopiaDo = lineEdit("AdvEditKopiaDo", mail);
    addRow(mForm, QString::fromUtf8("Wysyłaj kopie wiadomości do"), AdvEditKopiaDo);
    AdvOfficeCheckBoxSSL = checkBox("AdvOfficeCheckBoxSSL", QString::fromUtf8("Użyj SSL"), mail);
    mForm->addRow(AdvOfficeCheckBoxSSL);
    AdvOfficeCheckBoxZapiszHaslo =
        checkBox("AdvOfficeCheckBoxZapiszHaslo", QString::fromUtf8("Zapisz hasło"), mail);
    mForm->addRow(AdvOfficeCheckBoxZapiszHaslo);
    PageControl->addTab(mail, QStringLiteral("Ustawienia E-mail"));

    // Mail template page.
    auto *tmpl = new QWidget;
    tmpl->setObjectName("TabSheetSzablon");
    auto *tForm = new QFormLayout(tmpl);
    // Labels go above the fields here because this page holds a memo that needs the full width.
    labelsAboveFields(tForm);
    AdvEditMailTytul = lineEdit("AdvEditMailTytul", tmpl);
    addRow(tForm, QString::fromUtf8("Tytuł wiadomości"), AdvEditMailTytul);
    MemoBody = new platform::MemoEdit(tmpl);
    MemoBody->setObjectName("MemoBody");
    MemoBody->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The memo's label gets its own object name, Label2, while the field names come from the
    // edits.
    addRow(tForm, QString::fromUtf8("Treść"), MemoBody, "Label2");
    PageControl->addTab(tmpl, QString::fromUtf8("Szablon wiadomości e-mail"));

    // Appearance page: these controls are the photo style store and act at once.
    auto *look = new QWidget;
    look->setObjectName("TabSheetImage");
    auto *lLayout = new QVBoxLayout(look);
    auto textGroup = [&](const char *groupName, const QString &caption, QLabel *&panel, const char *panelName,
                         QComboBox *&combo, const char *comboName, const QString &comboCaption,
                         const QStringList &items, std::array<QPushButton **, 3> buttons,
                         std::array<const char *, 3> buttonNames, const QString &what) {
        // Each group holds a preview panel, a position combo and three buttons; the new widgets
        // are handed back through the reference and pointer parameters, which sets the dialog's
        // member pointers.
        auto *box = new QGroupBox(caption, look);
        box->setObjectName(groupName);
        auto *form = new QFormLayout(box);
        panel = new QLabel(QStringLiteral("Podgląd"), box);
        panel->setObjectName(panelName);
        panel->setAutoFillBackground(true);
        panel->setAlignment(Qt::AlignCenter);
        panel->setMinimumHeight(40);
        form->addRow(panel);
        combo = new QComboBox(box);
        combo->setObjectName(comboName);
        combo->addItems(items);
        addRow(form, comboCaption, combo);
        auto *row = new QHBoxLayout;
        const QString captions[] = {QStringLiteral("Czcionka"), QString::fromUtf8("Kolor tła"),
                                    QStringLiteral("Kolor")};
        // Button names, member pointers and captions are all indexed together, so the first button
        // is always the font, the second the background and the third the colour button.
        for (int i = 0; i < 3; ++i) {
            QPushButton *b = button(buttonNames[static_cast<size_t>(i)], captions[i], box);
            // The three buttons of both groups differ only by their group: the name says which.
            platform::NameWithContext(b, what);
            *buttons[static_cast<size_t>(i)] = b;
            row->addWidget(b);
        }
        form->addRow(row);
        lLayout->addWidget(box);
    };
    // The title group's buttons are Button3, Button4 and Button7, in that order; the connections
    // further down pass true for them, while Button5, Button6 and Button8 of the description group
    // pass false.
    textGroup(
        "AdvGroupBox1", QString::fromUtf8("     Tytuł  zdjęcia   "), PanelTytul, "PanelTytul",
        AdvComboBoxPolozenieTytulu, "AdvComboBoxPolozenieTytulu", QString::fromUtf8("Położenie tytułu"),
        {QStringLiteral("z lewej strony"), QString::fromUtf8("środek"), QStringLiteral("z prawej strony")},
        {&Button3, &Button4, &Button7}, {"Button3", "Button4", "Button7"}, QString::fromUtf8("tytułu zdjęcia"));
    textGroup("AdvGroupBox2", QString::fromUtf8("     Opis  zdjęcia   "), PanelOpis, "PanelOpis",
              AdvComboBoxPolozenieOpisu, "AdvComboBoxPolozenieOpisu", QString::fromUtf8("Położenie opisu"),
              {QString::fromUtf8("zawsze pod zdjęciem"), QStringLiteral("zawsze z prawej strony"),
               QString::fromUtf8("w zależności od szer. i wys. zdjęcia")},
              {&Button5, &Button6, &Button8}, {"Button5", "Button6", "Button8"},
              QString::fromUtf8("opisu zdjęcia"));
    {
        auto *box = new QGroupBox(QString::fromUtf8("     Linia rozdzielająca Tytuł od Opisu   "), look);
        box->setObjectName("AdvGroupBox3");
        auto *h = new QHBoxLayout(box);
        // The frame shows the separator's colour, and RefreshStyleControls sets its height to the
        // separator thickness.
        PanelKolorLinia = new QFrame(box);
        PanelKolorLinia->setObjectName("PanelKolorLinia");
        PanelKolorLinia->setAutoFillBackground(true);
        PanelKolorLinia->setMinimumWidth(120);
        h->addWidget(PanelKolorLinia, 1, Qt::AlignVCenter);
        Button9 = button("Button9", QStringLiteral("Kolor"), box);
        Button10 = button("Button10", QStringLiteral("+"), box);
        Button11 = button("Button11", QStringLiteral("-"), box);
        platform::NameWithContext(Button9, QString::fromUtf8("linii rozdzielającej"));
        // The plus and minus captions say nothing by themselves, so these buttons get full
        // accessible names.
        Button10->setAccessibleName(QString::fromUtf8("Pogrub linię rozdzielającą"));
        Button11->setAccessibleName(QString::fromUtf8("Pocień linię rozdzielającą"));
        h->addWidget(Button9);
        h->addWidget(Button10);
        h->addWidget(Button11);
        lLayout->addWidget(box);
    }
    // The stretch keeps the three groups at the top of the page when the dialog is taller than
    // they are.
    lLayout->addStretch();
    PageControl->addTab(look, QStringLiteral("Wygląd"));

    // Album information page.
    auto *info = new QWidget;
    info->setObjectName("TabSheetAlbumInfo");
    auto *iForm = new QFormLayout(info);
    labelsAboveFields(iForm);
    AdvEditNazwaAlbumu = lineEdit("AdvEditNazwaAlbumu", info);
    addRow(iForm, QStringLiteral("Nazwa albumu"), AdvEditNazwaAlbumu);
    MemoOpis = new platform::MemoEdit(info);
    MemoOpis->setObjectName("MemoOpis");
    MemoOpis->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    addRow(iForm, QStringLiteral("Opis albumu"), MemoOpis, "LabelOpis");
    AdvEditWspolnyTytul = lineEdit("AdvEditWspolnyTytul", info);
    addRow(iForm, QString::fromUtf8("Wspólny tytuł dla wszystkich zdjęć"), AdvEditWspolnyTytul);
    AdvEditPlikProjektu = lineEdit("AdvEditPlikProjektu", info);
    AdvEditPlikProjektu->setReadOnly(true);
    {
        QPalette p = AdvEditPlikProjektu->palette();
        p.setColor(QPalette::Base, TColorToQColor(15658734));
        AdvEditPlikProjektu->setPalette(p);
    }
    addRow(iForm, QStringLiteral("Plik projektu"), AdvEditPlikProjektu);
    PageControl->addTab(info, QStringLiteral("Informacje o albumie"));
    // The order of m_pages must match the order of the tabs added above, because ShowState's
    // TabVisible and ActiveTab index the pages by this position.
    m_pages = {general, mail, tmpl, look, info};

    // Bottom buttons.
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    Button1 = button("Button1", QStringLiteral("Zapisz"), this);
    Button2 = button("Button2", QStringLiteral("Zamknij"), this);
    bottom->addWidget(Button1);
    bottom->addWidget(Button2);
    top->addLayout(bottom);

    platform::PrepareDialog(this, Button1);
    connect(Button1, &QPushButton::clicked, this, &TFormUstawieniaProgramu::Button1Click);
    // "Zamknij", Escape and closing the window give the cancel result and keep nothing.
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

    // Each style action returns whether the style changed; only then are the previews repainted,
    // so a cancelled font or colour dialog repaints nothing.
    auto styleButton = [this](QPushButton *b, auto action) {
        connect(b, &QPushButton::clicked, this, [this, action] {
            if (action(m_logic))
                RefreshStyleControls();
        });
    };
    using L = settings::SettingsLogic;
    styleButton(Button3, [](L &l) { return l.ChooseFont(true); });
    styleButton(Button4, [](L &l) { return l.ChooseBackground(true); });
    styleButton(Button7, [](L &l) { return l.ChooseFontColor(true); });
    styleButton(Button5, [](L &l) { return l.ChooseFont(false); });
    styleButton(Button6, [](L &l) { return l.ChooseBackground(false); });
    styleButton(Button8, [](L &l) { return l.ChooseFontColor(false); });
    styleButton(Button9, [](L &l) { return l.ChooseSeparatorColor(); });
    styleButton(Button10, [](L &l) { return l.SeparatorPlus(); });
    styleButton(Button11, [](L &l) { return l.SeparatorMinus(); });
    // Index -1 (no item chosen) is never written into the style, so an out-of-range position shown
    // as an empty combo keeps its stored value.
    connect(AdvComboBoxPolozenieTytulu, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i >= 0)
            m_logic.Style().titlePosition = i;
    });
    connect(AdvComboBoxPolozenieOpisu, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i >= 0)
            m_logic.Style().descriptionPosition = i;
    });
    // The author text goes into the style with every keystroke, not when saving.
    connect(AdvEditAutorZdjec, &QLineEdit::textChanged, this,
            [this](const QString &text) { m_logic.Style().author = text; });
}

// Only reads the style; it never changes it, so it can run after any style action or on every
// show.
void TFormUstawieniaProgramu::RefreshStyleControls() {
    const PhotoStyle &s = m_logic.Style();
    showTextStyle(PanelTytul, s.title);
    showTextStyle(PanelOpis, s.description);
    QPalette p = PanelKolorLinia->palette();
    p.setColor(QPalette::Window, TColorToQColor(s.separatorColor));
    PanelKolorLinia->setPalette(p);
    // The bar shows the thickness value; the value itself lives in the style.
    PanelKolorLinia->setFixedHeight(std::max(0, s.separatorSize));
    // The blockers stop the two combos from reporting these index changes, so repainting does not
    // write back into the style; they are released when this method returns.
    const QSignalBlocker b1(AdvComboBoxPolozenieTytulu), b2(AdvComboBoxPolozenieOpisu);
    // Only positions 0 to 2 match an item; a stored title position of 5, for example, shows an
    // empty combo and stays 5 in the style.
    AdvComboBoxPolozenieTytulu->setCurrentIndex(s.titlePosition >= 0 && s.titlePosition < 3 ? s.titlePosition
                                                                                            : -1);
    AdvComboBoxPolozenieOpisu->setCurrentIndex(
        s.descriptionPosition >= 0 && s.descriptionPosition < 3 ? s.descriptionPosition : -1);
    // setText is skipped when the text already matches, so the user's cursor in the author edit is
    // not moved to the end, and textChanged does not fire for nothing.
    if (AdvEditAutorZdjec->text() != s.author)
        AdvEditAutorZdjec->setText(s.author);
}

void TFormUstawieniaProgramu::SetAlbumInfo(const QString &name, const QString &description,
                                           const QString &commonTitle) {
    // The widgets are filled from m_logic.AlbumInfo after the call, not from the arguments, so
    // they show exactly what SetAlbumInfo stored.
    m_logic.SetAlbumInfo(name, description, commonTitle);
    AdvEditNazwaAlbumu->setText(m_logic.AlbumInfo.NazwaAlbumu);
    // The stored description uses CR LF line breaks; the memo receives them converted to its own
    // line breaks.
    MemoOpis->setPlainText(platform::CrLfToWidgetText(m_logic.AlbumInfo.Opis));
    AdvEditWspolnyTytul->setText(m_logic.AlbumInfo.WspolnyTytul);
}

void TFormUstawieniaProgramu::SetProjectFile(const QString &path) {
    // The project file is only shown, never read back in widgetsToControls, so this method and
    // controlsToWidgets are the only places that set it.
    m_logic.AlbumInfo.PlikProjektu = path;
    AdvEditPlikProjektu->setText(path);
}

void TFormUstawieniaProgramu::showEvent(QShowEvent *event) {
    // Copied when shown, not on activation: nested dialogs re-activate this one and would
    // otherwise throw away what the user has typed.
    if (!event->spontaneous()) {
        // OnShow runs before the widgets are filled, and its result gives the visible pages, the
        // page to open and the window caption.
        const settings::ShowState s = m_logic.OnShow();
        controlsToWidgets();
        RefreshStyleControls();
        // Hidden pages leave the tab bar (a hidden tab would still be announced as showing).
        platform::ShowTabPages(PageControl, m_pages, std::vector<bool>(s.TabVisible.begin(), s.TabVisible.end()));
        // value() gives null for an index outside the five pages, and a hidden page has no tab
        // index, so in both cases the current tab stays as it is.
        if (QWidget *active = m_pages.value(s.ActiveTab); active && PageControl->indexOf(active) >= 0)
            PageControl->setCurrentWidget(active);
        setWindowTitle(s.Caption);
    }
    // The base handler runs after the widgets have been filled, whether or not the event was
    // spontaneous.
    QDialog::showEvent(event);
}

void TFormUstawieniaProgramu::controlsToWidgets() {
    // Every field is overwritten from m_logic, including the hidden PDF viewer and HTML folder
    // fields, so anything typed and not saved is lost on the next show.
    const settings::SettingsControls &c = m_logic.Controls;
    AdvOfficeCheckBoxSprUpdate->setChecked(c.SprUpdate);
    AdvOfficeCheckBoxMaxStart->setChecked(c.MaxStart);
    AdvFileNameEditPlikPDF->setText(c.PlikPDF);
    AdvEditSMTPSerwer->setText(c.SMTPSerwer);
    AdvEditSMTPUser->setText(c.SMTPUser);
    AdvEditSMTPPass->setText(c.SMTPPass);
    AdvEditSMTPPort->setText(c.SMTPPort);
    AdvEditSMTPOd->setText(c.SMTPOd);
    AdvEditSMTPEmail->setText(c.SMTPEmail);
    AdvEditKopiaDo->setText(c.KopiaDo);
    AdvOfficeCheckBoxSSL->setChecked(c.SSL);
    AdvOfficeCheckBoxZapiszHaslo->setChecked(c.ZapiszHaslo);
    AdvEditMailTytul->setText(c.MailTytul);
    // The template body, like the album description, is stored with CR LF breaks and converted for
    // the memo here.
    MemoBody->setPlainText(platform::CrLfToWidgetText(c.MemoBody));
    AdvDirectoryEditFolderNaProjekty->setText(c.FolderNaProjekty);
    AdvDirectoryEditFolderNaPlikiPDF->setText(c.FolderNaPlikiPDF);
    AdvDirectoryEditFolderNaPlikiHTML->setText(c.FolderNaPlikiHTML);
    // A path longer than its field shows its beginning.
    for (QLineEdit *e : {AdvDirectoryEditFolderNaProjekty, AdvDirectoryEditFolderNaPlikiPDF,
                         AdvDirectoryEditFolderNaPlikiHTML})
        e->setCursorPosition(0);
    AdvEditNazwaAlbumu->setText(m_logic.AlbumInfo.NazwaAlbumu);
    MemoOpis->setPlainText(platform::CrLfToWidgetText(m_logic.AlbumInfo.Opis));
    AdvEditWspolnyTytul->setText(m_logic.AlbumInfo.WspolnyTytul);
    AdvEditPlikProjektu->setText(m_logic.AlbumInfo.PlikProjektu);
}

void TFormUstawieniaProgramu::widgetsToControls() {
    // The reverse of controlsToWidgets; the project file is left out because its edit is read-only
    // and only set from m_logic.
    settings::SettingsControls &c = m_logic.Controls;
    c.SprUpdate = AdvOfficeCheckBoxSprUpdate->isChecked();
    c.MaxStart = AdvOfficeCheckBoxMaxStart->isChecked();
    c.PlikPDF = AdvFileNameEditPlikPDF->text();
    c.SMTPSerwer = AdvEditSMTPSerwer->text();
    c.SMTPUser = AdvEditSMTPUser->text();
    c.SMTPPass = AdvEditSMTPPass->text();
    c.SMTPPort = AdvEditSMTPPort->text();
    c.SMTPOd = AdvEditSMTPOd->text();
    c.SMTPEmail = AdvEditSMTPEmail->text();
    c.KopiaDo = AdvEditKopiaDo->text();
    c.SSL = AdvOfficeCheckBoxSSL->isChecked();
    c.ZapiszHaslo = AdvOfficeCheckBoxZapiszHaslo->isChecked();
    c.MailTytul = AdvEditMailTytul->text();
    // Memo text is converted back to CR LF line breaks before it is stored.
    c.MemoBody = platform::WidgetTextToCrLf(MemoBody->toPlainText());
    c.FolderNaProjekty = AdvDirectoryEditFolderNaProjekty->text();
    c.FolderNaPlikiPDF = AdvDirectoryEditFolderNaPlikiPDF->text();
    c.FolderNaPlikiHTML = AdvDirectoryEditFolderNaPlikiHTML->text();
    m_logic.AlbumInfo.NazwaAlbumu = AdvEditNazwaAlbumu->text();
    m_logic.AlbumInfo.Opis = platform::WidgetTextToCrLf(MemoOpis->toPlainText());
    m_logic.AlbumInfo.WspolnyTytul = AdvEditWspolnyTytul->text();
}

void TFormUstawieniaProgramu::Button1Click() {
    // The widgets are copied into m_logic before saving; when Zapisz fails the dialog stays open
    // and the user's input stays in the widgets.
    widgetsToControls();
    if (m_logic.Zapisz())
        accept();
}
