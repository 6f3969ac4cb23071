/*
 * Builds the settings dialog and connects its controls to whoever stores the settings. The dialog
 * knows no storage: on showing it calls the apply handler to fill the controls, and on
 * "Übernehmen" the collect handler, which may refuse and keep it open. SettingsWidgets gives
 * access to the same controls by enum value and slot number, together with the search words and
 * engine boxes that lie outside the dialog. Some controls change others through signals, also when
 * code sets them, so the order in which values are filled in matters. The credential store is
 * separate, shared and made on first use.
 */
#include "gui/Options.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSortFilterProxyModel>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include "core/settings/user_agents.h"
#include "core/text/number.h"
#include "gui/Application.h"
#include "gui/DesignScale.h"
#include "gui/Help.h"
#include "gui/PlainLabel.h"
#include "gui/QtText.h"

namespace findlark::gui {

namespace {

// The parent owns the box, so the returned pointer is good for as long as the parent lives and
// must not be deleted by the caller. The same holds for MakeEdit and MakeButton.
QCheckBox* MakeCheck(QWidget* parent, const char* name, const QString& caption, bool ticked) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setChecked(ticked);
    return box;
}

QLineEdit* MakeEdit(QWidget* parent, const char* name, const QString& text) {
    auto* edit = new QLineEdit(text, parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    // Enter in a field must not apply the dialog behind the user's back.
    button->setAutoDefault(false);
    return button;
}

// Shows folders, files ending in ".exe" in any case and, outside Windows, every file the
// user may execute.
// Under the first filter only folders and programs show: files with the .exe suffix on
// Windows, executable files elsewhere, where programs have no suffix of their own.
class ProgramFileFilter : public QSortFilterProxyModel {
  public:
    // The name filters of the dialog cannot express "executable", so the rows are judged here. A
    // change of filter alone does not make a proxy model look at its rows again, hence
    // invalidateFilter.
    explicit ProgramFileFilter(QFileDialog* dialog)
        : QSortFilterProxyModel(dialog), dialog_(dialog) {
        connect(dialog, &QFileDialog::filterSelected, this, [this] { invalidateFilter(); });
    }

  protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        // The checks need the file information that only a QFileSystemModel gives. With another
        // source model every row is shown rather than none.
        if (!files) return true;
        // The choice is recognised by its text, so the dialog must have been given the very
        // strings of BrowserFilters, with the program filter first. Outside Windows both filters
        // have the pattern "*", and this comparison is what tells them apart.
        if (dialog_->selectedNameFilter() != TForm3::BrowserFilters().constFirst()) return true;
        const QFileInfo info = files->fileInfo(files->index(row, 0, parent));
        // Folders pass before the program test; otherwise on Windows a folder without the suffix
        // would vanish and the user could not walk into it.
        if (info.isDir()) return true;
#ifdef Q_OS_WIN
        // suffix() is the part after the last dot: "Setup.EXE" passes, "tool.exe.bak" does not.
        return info.suffix().compare(QStringLiteral("exe"), Qt::CaseInsensitive) == 0;
#else
        return info.isExecutable();
#endif
    }

  private:
    QFileDialog* dialog_;
};

}  // namespace

// --- The credential store -------------------------------------------------------------

namespace {
// The one place the store lives. As a static inside the function it is constructed at the first
// call, so it does not depend on the order in which the statics of other source files are set up.
std::unique_ptr<CredentialStore>& InstalledCredentials() {
    static std::unique_ptr<CredentialStore> store;
    return store;
}
}  // namespace

// The reference is good until the next SetUserCredentials, which destroys the store it refers to.
CredentialStore& UserCredentials() {
    auto& store = InstalledCredentials();
    if (!store) store = MakeUserCredentialStore();
    return *store;
}

// Takes over the store. With nullptr the next UserCredentials call makes the user's own store
// again.
void SetUserCredentials(std::unique_ptr<CredentialStore> store) {
    InstalledCredentials() = std::move(store);
}

// --- TUpDown ---------------------------------------------------------------------------

TUpDown::TUpDown(QLineEdit* associate, int min, int max, int position, QWidget* parent)
    : QWidget(parent), associate_(associate), min_(min), max_(max), position_(position) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // delta is captured by value because the click handler runs long after this lambda has
    // returned. With auto-repeat a held button keeps stepping, and without a focus policy a click
    // leaves the cursor in the field.
    auto arrow = [&](Qt::ArrowType type, int delta) {
        auto* b = new QToolButton(this);
        b->setArrowType(type);
        b->setAutoRepeat(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        connect(b, &QToolButton::clicked, this, [this, delta] { Step(delta); });
        layout->addWidget(b);
        return b;
    };
    UpButton = arrow(Qt::UpArrow, +1);
    DownButton = arrow(Qt::DownArrow, -1);
    // The filter lets the field's Up and Down keys step the number as the buttons do. The field is
    // not given the start position here; its text is the caller's business.
    associate_->installEventFilter(this);
}

// The range holds at each step, not while typing. With a range of 1 to 60, a typed 45 steps up to
// 46, and a typed 500 is first cut to 60 and stays there on a step up, but becomes 59 on a step
// down. With text that is no number the step starts from the last position.
void TUpDown::Step(int delta) {
    // A number typed into the field is where the step starts; anything else is ignored.
    if (const auto typed = ParseWholeNumber(ToCp1252(associate_->text())))
        position_ = std::clamp(*typed, min_, max_);
    position_ = std::clamp(position_ + delta, min_, max_);
    associate_->setText(QString::number(position_));
}

bool TUpDown::eventFilter(QObject* watched, QEvent* event) {
    if (watched == associate_ && event->type() == QEvent::KeyPress && isEnabled()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            Step(key == Qt::Key_Up ? +1 : -1);
            // True ends the handling of the key, so the field does not see it as well. All other
            // keys, and these two while this control is disabled, go on as usual.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// --- TForm3 ----------------------------------------------------------------------------

TForm3::TForm3(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("Form3"));
    CreateControls();

    // Creation.
    setWindowTitle(kApplicationTitle + QStringLiteral(" - Einstellungen "));
    // SingleResultsClick keeps this rule later on, but it runs only when the box changes. The box
    // starts unticked without a signal, so the rule is applied by hand once.
    if (!SingleResults->isChecked()) {
        strip->setChecked(true);
        strip->setEnabled(false);
    }
    // Disabling only keeps the user out: setChecked works on a disabled box as well, so
    // SettingsWidgets can still put values into these fields and read them back.
    RASuse->setChecked(false);
    RASuse->setEnabled(false);
    RASdisconnect->setEnabled(false);
    RASEntrys->setEnabled(false);
    UserAgent->setCurrentIndex(0);
}

// All positions below are in design pixels and relative to the control's parent: the tab page for
// most of them, the dialog for the tab widget and the three buttons. A new control needs its
// member set before the connections at the end, which use the pointers.
void TForm3::CreateControls() {
    const DesignScale s(ScreenPixelsPerInchNow());
    // At every density the client area is the designed one, scaled, so that it ends as far
    // below the buttons as the pages begin from its edges. (A fixed outer size below 120
    // pixels per inch left a strip below the buttons whose height hung on the frame.)
    setFixedSize(s.size(kClientWidth, kClientHeight));
    setFont(s.font(kFontSansSerif, 13));

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    s.place(PageControl1, 8, 8, 327, 278);
    // addTab gives the page to the tab widget, which then owns it. The order of the calls is the
    // order of the tabs, so TabSheet2 comes first, whatever its number.
    auto page = [&](const char* name, const QString& caption) {
        auto* sheet = new QWidget;
        sheet->setObjectName(QString::fromLatin1(name));
        PageControl1->addTab(sheet, caption);
        return sheet;
    };
    TabSheet2 = page("TabSheet2", QStringLiteral("Datenausgabe"));
    TabSheet1 = page("TabSheet1", QStringLiteral("Kommunikation"));
    TabSheet3 = page("TabSheet3", QStringLiteral("Proxy"));
    PageControl1->setCurrentIndex(0);

    // "Datenausgabe"
    storeResult = MakeCheck(TabSheet2, "storeResult",
                            QStringLiteral("Alte Suchergebnisse beibehalten"), true);
    SetHint(
        storeResult,
        QStringLiteral("Frühere Suchergebnisse werden nicht \ngelöscht. Neue werden angehängt."));
    s.place(storeResult, 12, 14, 296, 20);
    SingleResults = MakeCheck(TabSheet2, "SingleResults",
                              QStringLiteral("Auch einzelne Suchergebnisse anzeigen"), false);
    SetHint(SingleResults,
            QStringLiteral("Neben dem Meta-Ergebnis werden auch\ndie Suchergebnisse der einzelnen "
                           "Such-\nmaschinen angezeigt."));
    s.place(SingleResults, 12, 40, 296, 20);
    strip = MakeCheck(TabSheet2, "strip",
                      QStringLiteral("überflüssige Zeilen entfernen (oben/unten)"), true);
    SetHint(strip, QStringLiteral("Werbebanner und andere Zusatz-\nInformationen werden aus den \n"
                                  "Ergebnisseiten gelöscht."));
    s.place(strip, 12, 66, 296, 20);
    Label2 =
        MakeLabel(TabSheet2, "Label2", QStringLiteral("Browser für Anzeige der Suchergebnisse"));
    s.placeAutoSized(Label2, 12, 110);
    Edit2 = MakeEdit(TabSheet2, "Edit2", QString());
    SetHint(Edit2,
            QStringLiteral("Hier können Sie den Pfad des Browsers\neintragen, der zur Anzeige der "
                           "Suchergebnisse\nverwendet werden soll."));
    s.place(Edit2, 12, 130, 266, 24);
    SpeedButton1 = new QToolButton(TabSheet2);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    SpeedButton1->setAutoRaise(true);
    s.place(SpeedButton1, 282, 130, 24, 24);

    // "Kommunikation"
    Label5 = MakeLabel(TabSheet1, "Label5", QStringLiteral("HTTP User-Agent"));
    s.placeAutoSized(Label5, 12, 14);
    UserAgent = new QComboBox(TabSheet1);
    UserAgent->setObjectName(QStringLiteral("UserAgent"));
    // The position in this list is what SettingsWidgets hands out as the chosen user agent, not
    // the text. Reordering kUserAgents therefore gives an index kept from before another meaning.
    for (const auto entry : kUserAgents) UserAgent->addItem(FromCp1252(entry));
    UserAgent->setMaxVisibleItems(12);
    SetHint(UserAgent,
            QStringLiteral("Der Name des Web-Browsers, mit dem \nsich die ZEB-98 bei den "
                           "Suchmaschinen \nmeldet."));
    s.place(UserAgent, 12, 32, 294, 24);
    ErrorAuto = MakeCheck(TabSheet1, "ErrorAuto",
                          QStringLiteral("Suche bei Fehlern automatisch fortführen"), true);
    SetHint(
        ErrorAuto,
        QStringLiteral("Unterdrückt die Anzeige des Dialogfeldes,\ndaß sich beim Auftreten eines "
                       "Kommunikations-\nFehlers normalerweise öffnet."));
    s.place(ErrorAuto, 12, 70, 296, 20);
    Label1 = MakeLabel(TabSheet1, "Label1", QStringLiteral("Timeout in Sek."));
    SetHint(Label1,
            QStringLiteral(
                "Bestimmt die max. Zeit, in der Versucht wird die Verbindung zu den einzelnen "
                "Suchmaschinen aufzubauen"));
    s.placeAutoSized(Label1, 12, 108);
    Edit1 = MakeEdit(TabSheet1, "Edit1", QStringLiteral("30"));
    SetHint(Edit1, QStringLiteral(
                       "Bestimmt die max. Zeit, in der die ZEB-98\nversucht eine Verbindung zu den "
                       "einzelnen \nSuchmaschinen aufzubauen."));
    s.place(Edit1, 120, 104, 32, 24);
    // The 30 repeats the text of Edit1. From the first step on the number in the field counts, and
    // this value serves only while the field holds no number.
    UpDown1 = new TUpDown(Edit1, kTimeoutMin, kTimeoutMax, 30, TabSheet1);
    UpDown1->setObjectName(QStringLiteral("UpDown1"));
    // Starts at 152, where Edit1 ends (120 + 32), so the two touch. Since edges are scaled, they
    // do so at other densities too: at 96 pixels per inch, 152 becomes 121.6 and both edges land
    // on 122.
    s.place(UpDown1, 152, 104, 16, 24);
    // Below the time-out, where the hidden dial-up section leaves the page free.
    AskAtOnce = MakeCheck(TabSheet1, "AskAtOnce",
                          QStringLiteral("Suchmaschinen gleichzeitig abfragen"), false);
    SetHint(AskAtOnce, QStringLiteral("Fragt alle gewählten Suchmaschinen\nzugleich statt "
                                      "nacheinander ab. Fehler\nwerden ohne Rückfrage "
                                      "übersprungen."));
    s.place(AskAtOnce, 12, 144, 296, 20);

    // The dial-up section: never shown, only carries its three fields.
    Label4 = MakeLabel(TabSheet1, "Label4", QStringLiteral("DFÜ-Netzwerkverbindung"));
    s.placeAutoSized(Label4, 12, 144);
    RASEntrys = new QComboBox(TabSheet1);
    RASEntrys->setObjectName(QStringLiteral("RASEntrys"));
    RASEntrys->setEditable(true);
    RASEntrys->setEditText(QStringLiteral("      <keine RAS-Verbindung verfügbar>"));
    s.place(RASEntrys, 12, 162, 294, 24);
    RASuse = MakeCheck(TabSheet1, "RASuse", QStringLiteral("Diese DFÜ-Verbindung nutzen"), false);
    s.place(RASuse, 12, 194, 296, 20);
    RASdisconnect = MakeCheck(TabSheet1, "RASdisconnect",
                              QStringLiteral("Verbindung nach Datenabfrage beenden"), false);
    s.place(RASdisconnect, 12, 216, 296, 20);
    // An explicit setVisible(false) lasts when the page itself is shown. Without it these controls
    // would appear with the page, and Label4 would lie on the place of AskAtOnce.
    for (QWidget* w : {static_cast<QWidget*>(Label4), static_cast<QWidget*>(RASEntrys),
                       static_cast<QWidget*>(RASuse), static_cast<QWidget*>(RASdisconnect)})
        w->setVisible(false);

    // "Proxy"
    lbl_proxy = MakeLabel(TabSheet3, "lbl_proxy", QStringLiteral("Proxy-URL"));
    s.placeAutoSized(lbl_proxy, 12, 18);
    edi_proxy = MakeEdit(TabSheet3, "edi_proxy", QString());
    SetHint(edi_proxy, QStringLiteral("URL Ihres Proxy-Servers"));
    s.place(edi_proxy, 100, 14, 206, 24);
    Label3 = MakeLabel(TabSheet3, "Label3", QStringLiteral("Proxy-Port"));
    s.placeAutoSized(Label3, 12, 50);
    ProxyPort = MakeEdit(TabSheet3, "ProxyPort", QStringLiteral("8080"));
    s.place(ProxyPort, 100, 46, 54, 24);
    lbl_user = MakeLabel(TabSheet3, "lbl_user", QStringLiteral("Username"));
    s.placeAutoSized(lbl_user, 12, 82);
    edt_user = MakeEdit(TabSheet3, "edt_user", QString());
    s.place(edt_user, 100, 78, 206, 24);
    lbl_password = MakeLabel(TabSheet3, "lbl_password", QStringLiteral("Passwort:"));
    s.placeAutoSized(lbl_password, 12, 114);
    edt_pass = MakeEdit(TabSheet3, "edt_pass", QString());
    edt_pass->setEchoMode(QLineEdit::Password);
    s.place(edt_pass, 100, 110, 206, 24);
    chk_proxy = MakeCheck(TabSheet3, "chk_proxy", QStringLiteral("Proxy verwenden"), false);
    s.place(chk_proxy, 12, 148, 296, 20);
    chk_nocache =
        MakeCheck(TabSheet3, "chk_nocache", QStringLiteral("Proxy-Cache nicht verwenden"), false);
    s.place(chk_nocache, 12, 172, 296, 20);
    chk_basic =
        MakeCheck(TabSheet3, "chk_basic", QStringLiteral("Basisbeglaubigung verwenden"), false);
    s.place(chk_basic, 12, 196, 296, 20);

    Button1 = MakeButton(this, "Button1", QStringLiteral("&Übernehmen"));
    s.place(Button1, 8, 296, 100, 26);
    Button3 = MakeButton(this, "Button3", QStringLiteral("&Abbrechen"));
    s.place(Button3, 121, 296, 100, 26);
    Button2 = MakeButton(this, "Button2", QStringLiteral("&Hilfe"));
    s.place(Button2, 235, 296, 100, 26);

    connect(Button1, &QPushButton::clicked, this, &TForm3::Button1Click);
    connect(Button3, &QPushButton::clicked, this, &TForm3::Button3Click);
    connect(Button2, &QPushButton::clicked, this, &TForm3::Button2Click);
    connect(SpeedButton1, &QToolButton::clicked, this, &TForm3::SpeedButton1Click);
    // toggled and textChanged also fire when code changes the control, unlike clicked and
    // textEdited. So the dependent boxes follow when the settings are filled in, not just when the
    // user acts. The connections come after creation, so the starting values set off nothing.
    connect(SingleResults, &QCheckBox::toggled, this, &TForm3::SingleResultsClick);
    connect(edi_proxy, &QLineEdit::textChanged, this, &TForm3::ProxyChange);
    connect(ProxyPort, &QLineEdit::textChanged, this, &TForm3::ProxyChange);
}

// Either handler may be empty: without apply the controls keep what they hold, without collect
// "Übernehmen" simply closes the dialog. Set them before the first showing, as that is when apply
// is first needed.
void TForm3::setSettingsHandlers(std::function<void()> apply, std::function<bool()> collect) {
    apply_ = std::move(apply);
    collect_ = std::move(collect);
}

// A spontaneous show comes from the window system, for example when a minimised window is
// restored. Applying the record then would throw away what the user has typed so far. The centring
// uses the frame, title bar included, within the part of the primary screen that panels leave
// free.
void TForm3::showEvent(QShowEvent* event) {
    // Each showing starts from the record; edits left by "&Abbrechen" are gone.
    if (!event->spontaneous() && apply_) apply_();
    QDialog::showEvent(event);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect outer = frameGeometry();
        outer.moveCenter(screen->availableGeometry().center());
        move(outer.topLeft());
    }
}

// collect reads the controls and answers whether their values were taken. Only then, or without a
// handler, does the dialog end as accepted.
void TForm3::Button1Click() {
    if (collect_ && !collect_()) return;  // the message was shown; the dialog stays open
    accept();
}

void TForm3::Button3Click() { reject(); }

void TForm3::Button2Click() { Help().ShowContext(kHelpContextOptions); }

QStringList TForm3::BrowserFilters() {
#ifdef Q_OS_WIN
    return {QStringLiteral("EXE-Dateien (*.exe *.EXE)")};
#else
    return {QStringLiteral("Programme (*)"), QStringLiteral("Alle Dateien (*)")};
#endif
}

// Gives a new dialog on each call. This form is its parent, but the caller should delete it after
// use; otherwise each one lives on until the form goes.
QFileDialog* TForm3::MakeBrowserDialog() {
    auto* dialog = new QFileDialog(this);
    dialog->setObjectName(QStringLiteral("BrowserPicker"));
    // Qt's own dialog: only it lets the filter look at the execute permission.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setNameFilters(BrowserFilters());
    dialog->setProxyModel(new ProgramFileFilter(dialog));
    // Starts in the folder of the browser entered so far: for "/usr/bin/firefox" that is
    // "/usr/bin". With an empty field or a folder that no longer exists, the dialog chooses its
    // own start.
    const QFileInfo current(Edit2->text());
    if (!Edit2->text().isEmpty() && current.absoluteDir().exists())
        dialog->setDirectory(current.absoluteDir());
    return dialog;
}

void TForm3::SpeedButton1Click() {
    QFileDialog* dialog = MakeBrowserDialog();
    if (dialog->exec() == QDialog::Accepted && !dialog->selectedFiles().isEmpty())
        Edit2->setText(QDir::toNativeSeparators(dialog->selectedFiles().constFirst()));
    // Deleted only after the chosen path has been read from it; cancelling leaves Edit2 as it was.
    delete dialog;
}

void TForm3::SingleResultsClick() {
    // Without the single pages only the meta result is listed, and it needs stripped pages.
    if (!SingleResults->isChecked()) {
        strip->setChecked(true);
        strip->setEnabled(false);
    } else {
        // Only the lock is lifted. The tick set by force stays, and an earlier unticked state is
        // not brought back.
        strip->setEnabled(true);
    }
}

// Runs for changes of the address and of the port, but looks at the address alone. Typing the
// first character of an address ticks the box and clearing it unticks it. A changed port sets the
// box anew by the same rule, even if the user had just unticked it.
void TForm3::ProxyChange() { chk_proxy->setChecked(!edi_proxy->text().isEmpty()); }

// --- SettingsWidgets -------------------------------------------------------------------

SettingsWidgets::SettingsWidgets(TForm3& options, QLineEdit* searchWords,
                                 const EngineBoxes* engineBoxes)
    : options_(options), searchWords_(searchWords), engineBoxes_(engineBoxes) {}

// The main window's field is optional: without one the words read as empty and setting them does
// nothing.
std::string SettingsWidgets::SearchWords() {
    return searchWords_ ? ToCp1252(searchWords_->text()) : std::string();
}

void SettingsWidgets::SetSearchWords(const std::string& words) {
    if (searchWords_) searchWords_->setText(FromCp1252(words));
}

// Slots count from 1 and index the array directly, so element 0 is never used here. A slot outside
// 1 to kEngineSlots, or no array at all, gives nullptr, which EngineTicked reads as unticked and
// SetEngineTicked ignores.
QCheckBox* SettingsWidgets::Box(int slot) const {
    return engineBoxes_ && slot >= 1 && slot <= kEngineSlots
               ? (*engineBoxes_)[static_cast<size_t>(slot)]
               : nullptr;
}

bool SettingsWidgets::EngineTicked(int slot) {
    const QCheckBox* box = Box(slot);
    return box && box->isChecked();
}

void SettingsWidgets::SetEngineTicked(int slot, bool ticked) {
    if (QCheckBox* box = Box(slot)) box->setChecked(ticked);
}

// The switch has no default, so a compiler that checks enum switches can point to a value without
// a case. The return after it is reached only by a value outside the list, and callers can use the
// pointer without a null check.
QLineEdit* SettingsWidgets::Edit(SettingsEdit edit) const {
    switch (edit) {
        case SettingsEdit::Timeout:
            return options_.Edit1;
        case SettingsEdit::BrowserPath:
            return options_.Edit2;
        case SettingsEdit::ProxyUrl:
            return options_.edi_proxy;
        case SettingsEdit::ProxyPort:
            return options_.ProxyPort;
        case SettingsEdit::ProxyUser:
            return options_.edt_user;
        case SettingsEdit::ProxyPassword:
            return options_.edt_pass;
    }
    return options_.Edit1;
}

QCheckBox* SettingsWidgets::Check(SettingsCheck check) const {
    switch (check) {
        case SettingsCheck::ErrorAuto:
            return options_.ErrorAuto;
        case SettingsCheck::UseProxy:
            return options_.chk_proxy;
        case SettingsCheck::ProxyNoCache:
            return options_.chk_nocache;
        case SettingsCheck::BasicAuth:
            return options_.chk_basic;
        case SettingsCheck::SingleResults:
            return options_.SingleResults;
        case SettingsCheck::StoreResult:
            return options_.storeResult;
        case SettingsCheck::Strip:
            return options_.strip;
        case SettingsCheck::RasUse:
            return options_.RASuse;
        case SettingsCheck::RasDisconnect:
            return options_.RASdisconnect;
    }
    return options_.ErrorAuto;
}

// Text leaves as the bytes ToCp1252 makes and comes back through FromCp1252. Both directions must
// use this pair; QString::toStdString would give UTF-8 instead.
std::string SettingsWidgets::Text(SettingsEdit edit) { return ToCp1252(Edit(edit)->text()); }

// A changed ProxyUrl or ProxyPort runs ProxyChange, which sets the UseProxy box. Fill in these
// texts before that tick: if UseProxy is set to false first and an address follows, the box ends
// up ticked.
void SettingsWidgets::SetText(SettingsEdit edit, const std::string& text) {
    Edit(edit)->setText(FromCp1252(text));
}

bool SettingsWidgets::Ticked(SettingsCheck check) { return Check(check)->isChecked(); }

// Unticking SingleResults when it was ticked also ticks and locks Strip through
// SingleResultsClick, so a Strip value set before that is lost.
void SettingsWidgets::SetTicked(SettingsCheck check, bool ticked) {
    Check(check)->setChecked(ticked);
}

int SettingsWidgets::SelectedRasEntry() { return options_.RASEntrys->currentIndex(); }

void SettingsWidgets::SelectRasEntry(int index) {
    // The list is empty: an entry that is not there selects nothing and leaves the text.
    if (index >= 0 && index < options_.RASEntrys->count())
        options_.RASEntrys->setCurrentIndex(index);
}

int SettingsWidgets::SelectedUserAgent() { return options_.UserAgent->currentIndex(); }

// An index outside the list selects nothing, and SelectedUserAgent then gives -1, so its callers
// must be ready for that value.
void SettingsWidgets::SelectUserAgent(int index) {
    options_.UserAgent->setCurrentIndex(index >= 0 && index < options_.UserAgent->count() ? index
                                                                                          : -1);
}

}  // namespace findlark::gui
