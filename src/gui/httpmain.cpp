/*
 * The main window: it lays out the controls, fills a tabbed grid of check boxes from the engine
 * table and routes buttons and keys to their handlers. Construction has a fixed order: screen
 * resolution, controls, engine table, then the grid that reads the table and the tab order that
 * needs the grid. Settings are not loaded until the first activation, which then emits
 * firstActivation(). On closing, a running search is stopped first; otherwise the settings are
 * saved, and closing() is emitted once the close is accepted. EngineTable and EngineCheckBoxes
 * share the slot numbers 1 to kEngineSlots.
 */
#include "gui/httpmain.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcutEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <cmath>

#include "core/results/html_stuff.h"
#include "core/text/text.h"
#include "gui/Application.h"
#include "gui/DesignScale.h"
#include "gui/Glyphs.h"
#include "gui/Help.h"
#include "gui/Info.h"
#include "gui/Options.h"
#include "gui/PlainLabel.h"
#include "gui/QtText.h"
#include "gui/ShowNotice.h"
#include "gui/Startup.h"

namespace findlark::gui {

namespace {

const QColor kSilver(0xC0, 0xC0, 0xC0);
const QColor kLime(0x00, 0xFF, 0x00);
const QColor kDisabledText(0x80, 0x80, 0x80);

// Engine grid layout, in screen pixels (not scaled: chosen per pixels per inch).
constexpr int kGridLeft = 10;
constexpr int kGridWidth = 110;
// Column distance per pixel per inch: 96 gives 99.99999 and 120 gives 124.99999, meant as 100 and
// 125. The product falls just short of the whole number, so it has to be rounded; cutting it off
// would lose a pixel per column.
constexpr double kGridColumnFactor = 1.0416666;

struct GridMetrics {
    int firstRowTop;
    int rowStep;
    int columnStep;
};

// Picks the grid's pixel distances. Only the column step grows with the resolution; the row values
// have two fixed sets, one below the design resolution and one from it upwards. At 96 the result
// is {2, 17, 100}, at 120 it is {7, 19, 125}.
GridMetrics GridFor(int pixelsPerInch) {
    const bool small = pixelsPerInch < kDesignPixelsPerInch;
    return {small ? 2 : 7, small ? 17 : 19,
            static_cast<int>(std::lround(pixelsPerInch * kGridColumnFactor))};
}

}  // namespace

TForm1::TForm1(AppWindows* windows, const std::string& dataDirectory,
               const std::string& missingFileNote)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint),
      FirstSearch(firstSearch_),
      windows_(windows) {
    setObjectName(QStringLiteral("Form1"));
    // Set before CreateControls() and BuildEngineGrid(), which both take their measures from it.
    ScreenPixelsPerInch = static_cast<uint16_t>(ScreenPixelsPerInchNow());
    CreateControls();

    // Creation, in the order the other units rely on.
    DataDirectory = WithTrailingSeparator(dataDirectory.empty()
                                              ? QFile::encodeName(QDir::currentPath()).toStdString()
                                              : dataDirectory);
    setWindowTitle(kApplicationTitle);
    AppTitle = kApplicationTitle;
    FirstSearch = true;

    // The file name is appended as it is, so DataDirectory must already end in a separator.
    EngineLoadResult loaded = LoadEngineDefinitions(EngineTable, DataDirectory + "ENGINES.CFG");
    // The caller's note is added only when the file is missing; the message of any other load
    // problem stays as it came.
    if (loaded.missing && !missingFileNote.empty())
        loaded.message += kNoticeLineBreak + missingFileNote;
    if (loaded.missing) {
        // The main window must never appear: the splash may not reach its last tick.
        if (windows_ && windows_->StartupForm) windows_->StartupForm->Timer1->stop();
        terminateRequested_ = true;
    }
    // The box is modal and runs its own event loop, in which timers keep firing. That is why the
    // splash timer is stopped above, before the box opens. A message without a missing file is
    // shown too, but does not request the end of the program.
    if (!loaded.message.empty()) ShowNotice(std::string_view(loaded.message));
    // The grid takes its captions from EngineTable, so it has to follow the load, and
    // ChainTabOrder() in turn needs the boxes created here. Both also run when the file was
    // missing.
    BuildEngineGrid();
    ChainTabOrder();
    CreateGoToWeb1();
    CreateSearchRun();
}

// Creates every fixed control, with positions given in design units and converted by the
// DesignScale. The engine check boxes are not among them, because their captions depend on the
// engine table, which is loaded later.
void TForm1::CreateControls() {
    const DesignScale s(ScreenPixelsPerInch);
    setFixedSize(s.size(kClientWidth, kClientHeight));
    setFont(s.font(kFontSansSerif, 13));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kSilver);
    pal.setColor(QPalette::Button, kSilver);
    // Greyed-out text must stay readable on silver.
    for (const auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        pal.setColor(QPalette::Disabled, role, kDisabledText);
    setPalette(pal);
    setAutoFillBackground(true);
    setWindowIcon(QIcon(ProgramIcon(QSize(32, 32))));

    ToolBar1 = new QWidget(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    // width() is already the scaled width, since setFixedSize() above has resized the window.
    ToolBar1->setGeometry(0, 0, width(), s(56));
    ToolBar1->setFont(s.font(kFontArial, 13));

    const int glyphSize = s(20);
    auto tool = [&](const char* name, const QString& caption, const QString& hint, Glyph glyph,
                    int left, int w) {
        auto* b = new QToolButton(ToolBar1);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(caption);
        b->setIcon(ToolGlyph(glyph, glyphSize));
        b->setIconSize(QSize(glyphSize, glyphSize));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setAutoRaise(true);
        // A click on the tool bar leaves the keyboard focus where it was, so the user can go on
        // typing the search words.
        b->setFocusPolicy(Qt::NoFocus);
        SetHint(b, hint);
        s.place(b, left, 2, w, 48);
        return b;
    };
    StartButton = tool("StartButton", QStringLiteral("&Start"),
                       QStringLiteral("Suche in den ausgewählten\nSuchmaschinen starten."),
                       Glyph::Start, 0, 41);
    StopButton =
        tool("StopButton", QStringLiteral("&Halt"),
             QStringLiteral("Aktuelle Suchabfrage \nsofort abbrechen."), Glyph::Stop, 41, 41);
    OptionButton = tool("OptionButton", QStringLiteral("&Optionen"),
                        QStringLiteral("Programmeinstellungen und \nProxy-Konfiguration ändern."),
                        Glyph::Options, 82, 59);
    InfoButton = tool("InfoButton", QStringLiteral("&About"),
                      QStringLiteral("Programminformationen\nund Copyright-Hinweise\nabrufen."),
                      Glyph::About, 141, 43);
    HelpButton = tool("HelpButton", QStringLiteral("&Hilfe"),
                      QStringLiteral("Online-Hilfe aktivieren."), Glyph::Help, 184, 41);
    EndButton =
        tool("EndButton", QStringLiteral("&Ende"),
             QStringLiteral("Einstellungen speichern\nund Programm beenden."), Glyph::End, 225, 41);
    StopButton->setEnabled(false);  // only during a search

    Image1 = new QLabel(ToolBar1);
    Image1->setObjectName(QStringLiteral("Image1"));
    s.place(Image1, 342, 2, 194, 48);
    // The pixmap is made to the label's size, so the label has to be placed first.
    Image1->setPixmap(LogoPixmap(Image1->size()));
    Image1->setAlignment(Qt::AlignCenter);

    Label4 = MakeLabel(this, "Label4", QStringLiteral("Suchmaschinen"));
    Label4->setFont(s.font(kFontArial, 15));
    s.placeAutoSized(Label4, 10, 84);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setFont(s.font(kFontArial, 12));
    PageControl1->tabBar()->setAttribute(Qt::WA_Hover);  // hot tracking
    PageControl1->setUsesScrollButtons(false);
    SetHint(PageControl1, QStringLiteral("Klicken Sie ein Kontrollkästchen an,\num die betreffende "
                                         "Suchmaschine\nzu aktivieren."));
    // Pointers to the members themselves, so that the loop can store each new page in TabSheet1 to
    // TabSheet4.
    QWidget** sheets[] = {&TabSheet1, &TabSheet2, &TabSheet3, &TabSheet4};
    for (int i = 0; i < 4; ++i) {
        auto* sheet = new QWidget;
        sheet->setObjectName(QStringLiteral("TabSheet%1").arg(i + 1));
        sheet->setFont(s.font(kFontArial, 13));
        // The caption is looked up by the page's first slot: page 0 asks for slot 1, page 1 for
        // slot kEnginesPerTab + 1.
        PageControl1->addTab(sheet, QString::fromLatin1(EngineTabCaption(i * kEnginesPerTab + 1)));
        *sheets[i] = sheet;
    }
    PageControl1->setCurrentIndex(0);
    s.place(PageControl1, 150, 84, 373, 163);

    Button1 = new QPushButton(QStringLiteral("Alle &aktivieren"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    SetHint(Button1,
            QStringLiteral("Damit aktivieren Sie alle \nSuchmaschinen aus \ndieser Kategorie."));
    s.place(Button1, 153, 257, 139, 22);

    Button2 = new QPushButton(QStringLiteral("Alle &deaktivieren"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    SetHint(Button2,
            QStringLiteral("Damit deaktivieren Sie \nalle Suchmaschinen \naus dieser Kategorie."));
    s.place(Button2, 302, 257, 141, 22);

    Label1 = MakeLabel(this, "Label1", QStringLiteral("Suchwörter"));
    Label1->setFont(s.font(kFontArial, 15));
    s.placeAutoSized(Label1, 9, 300);

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    SetHint(Edit1, QStringLiteral(
                       "Suchwörter eingeben. Verwenden\nSie auch \"and\", \"or\" und Phrasen."));
    s.place(Edit1, 150, 294, 275, 24);

    Button3 = new QPushButton(QStringLiteral("Suche &starten"), this);
    Button3->setObjectName(QStringLiteral("Button3"));
    {
        // Lime only while it can be pressed; disabled it greys out like every button.
        QPalette p = Button3->palette();
        for (const auto group : {QPalette::Active, QPalette::Inactive})
            p.setColor(group, QPalette::ButtonText, kLime);
        Button3->setPalette(p);
    }
    SetHint(Button3,
            QStringLiteral("GO! die Abfrage der \nausgewählten Such-\nmaschinen starten."));
    s.place(Button3, 430, 294, 89, 27);

    Label2 = MakeLabel(this, "Label2", QStringLiteral("Suchanfrage bei"));
    Label2->setFont(s.font(kFontArial, 15));
    s.placeAutoSized(Label2, 9, 330);

    Panel2 =
        MakeLabel(this, "Panel2", QStringLiteral("<Bereit für neue Abfrage der Suchmaschinen>"));
    Panel2->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel2->setAlignment(Qt::AlignCenter);
    Panel2->setFont(s.font(kFontSansSerif, 15, true));
    s.place(Panel2, 150, 330, 371, 25);

    Label3 = MakeLabel(this, "Label3", QStringLiteral("Status"));
    Label3->setFont(s.font(kFontArial, 15));
    s.placeAutoSized(Label3, 9, 372);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    s.place(ProgressBar1, 150, 366, 221, 26);

    Label5 = MakeLabel(this, "Label5", QStringLiteral("0"));
    Label5->setFont(s.font(kFontSansSerif, 10));
    s.placeAutoSized(Label5, 380, 372);

    Label6 = MakeLabel(this, "Label6", QStringLiteral("Byte empfangen"));
    Label6->setFont(s.font(kFontSansSerif, 10));
    s.placeAutoSized(Label6, 430, 372);

    ShowResultButton = new QPushButton(QStringLiteral("Suchergebnisse im Browser anzeigen"), this);
    ShowResultButton->setObjectName(QStringLiteral("ShowResultButton"));
    SetHint(ShowResultButton,
            QStringLiteral("Öffnet den Web-Browser und \nzeigt die Suchergebnisse an."));
    s.place(ShowResultButton, 150, 402, 374, 24);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setVisible(false);
    // It shows the built-in junk patterns the merge works with; nothing reads it back.
    QStringList rows;
    for (const std::string& row : BuiltInJunkRows()) rows << FromCp1252(row);
    Memo1->setPlainText(rows.join(QLatin1Char('\n')));

    // The tool button, the large button and Enter in the search field all start a search through
    // the same handler.
    connect(StartButton, &QToolButton::clicked, this, &TForm1::btn_doitClick);
    connect(Button3, &QPushButton::clicked, this, &TForm1::btn_doitClick);
    connect(Edit1, &QLineEdit::returnPressed, this, &TForm1::btn_doitClick);
    connect(StopButton, &QToolButton::clicked, this, &TForm1::StopButtonClick);
    connect(OptionButton, &QToolButton::clicked, this, &TForm1::OptionButtonClick);
    connect(InfoButton, &QToolButton::clicked, this, &TForm1::InfoButtonClick);
    connect(HelpButton, &QToolButton::clicked, this, &TForm1::HelpButtonClick);
    connect(EndButton, &QToolButton::clicked, this, &TForm1::EndButtonClick);
    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(ShowResultButton, &QPushButton::clicked, this, &TForm1::ShowResultButtonClick);

    // The order decides which button wins a shared accelerator in eventFilter(). Alt+S belongs to
    // StartButton before Button3, Alt+A to InfoButton before Button1, and Alt+H to StopButton
    // before HelpButton while a search can be halted.
    accelerated_ = {StartButton, StopButton, OptionButton, InfoButton, HelpButton,
                    EndButton,   Button1,    Button2,      Button3};
    // Qt sends the shortcut event to one of the clashing buttons, not to this window, so each of
    // them needs the filter.
    for (QAbstractButton* b : accelerated_) b->installEventFilter(this);
    // Typing right after the start goes into the search words.
    Edit1->setFocus();
}

void TForm1::ChainTabOrder() {
    // As laid out, top to bottom and left to right: the tabs, the boxes of each page in
    // their order, the two tab buttons, the search words with their button, the browser.
    QWidget* previous = PageControl1;
    // Links w behind the previous widget and remembers it as the next link's start. setTabOrder()
    // only joins pairs, so the calls must run in the wanted order without a gap.
    auto next = [&](QWidget* w) {
        setTabOrder(previous, w);
        previous = w;
    };
    for (int k = 1; k <= kEngineSlots; ++k) next(EngineCheckBoxes[k]);
    for (QWidget* w :
         std::initializer_list<QWidget*>{Button1, Button2, Edit1, Button3, ShowResultButton})
        next(w);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    // Qt only moves the focus between buttons whose accelerators clash; here the first
    // enabled one in the designed order is pressed at once.
    if (event->type() == QEvent::Shortcut && static_cast<QShortcutEvent*>(event)->isAmbiguous()) {
        const QKeySequence key = static_cast<QShortcutEvent*>(event)->key();
        for (QAbstractButton* b : accelerated_) {
            // Hidden or disabled buttons are passed over, so the key falls to the next button with
            // the same mnemonic.
            if (b->isEnabled() && b->isVisible() && QKeySequence::mnemonic(b->text()) == key) {
                b->animateClick();
                // Swallowing the event keeps the button that received it from taking the focus as
                // Qt would have it.
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

QWidget* TForm1::TabSheetFor(int slot) const {
    QWidget* const sheets[] = {TabSheet1, TabSheet2, TabSheet3, TabSheet4};
    // Slots count from 1, hence the subtraction: slot kEnginesPerTab is still on page 0 and the
    // slot after it on page 1. There is no range check, so kEngineSlots must not need more than
    // these four pages.
    return sheets[(slot - 1) / kEnginesPerTab];
}

// Creates one check box per slot, column by column with six rows each, and starts again at the
// left edge on every new page. left and top always hold the place of the next box; they are moved
// on at the end of each round.
void TForm1::BuildEngineGrid() {
    const GridMetrics grid = GridFor(ScreenPixelsPerInch);
    // The page control was scaled with the design while the grid uses its own pixel distances;
    // below the design resolution it gets 4 pixels more in width and 5 in height.
    if (ScreenPixelsPerInch < kDesignPixelsPerInch)
        PageControl1->resize(PageControl1->width() + 4, PageControl1->height() + 5);

    int left = kGridLeft;
    int top = grid.firstRowTop;
    for (int k = 1; k <= kEngineSlots; ++k) {
        auto* box = new QCheckBox(TabSheetFor(k));
        box->setObjectName(QStringLiteral("EngineCheckBox%1").arg(k));
        // Never wider than its column: below 120 pixels per inch the columns are closer than a
        // box is wide, and a red box would paint under its neighbour.
        box->setGeometry(left, top, std::min(kGridWidth, grid.columnStep),
                         box->sizeHint().height());
        const std::string& name = EngineTable[k].Name;
        // An empty name marks an unused slot. It still gets a box, so that EngineCheckBoxes has no
        // gap for the loops over all slots, but the box is disabled, and TickShownTab() leaves it
        // alone.
        if (!name.empty()) {
            box->setText(FromCp1252(name));
        } else {
            box->setText(QStringLiteral("(undefiniert)"));
            box->setEnabled(false);
            box->setChecked(false);
        }
        box->setVisible(true);
        EngineCheckBoxes[k] = box;

        // k is the box just placed, so k % 6 is the row of the next one. With a row step of 19 and
        // a first row at 7, k = 1 puts box 2 at 26, k = 5 puts box 6 at 102, and k = 6 returns to
        // 7 while left moves one column on.
        top = (k % 6) * grid.rowStep + grid.firstRowTop;
        if (k % 6 == 0) left += grid.columnStep;
        // Must come after the column step, which the last box of a page triggers as well. Only
        // left is reset here, so kEnginesPerTab has to be a multiple of six for a page to begin in
        // the first row.
        if (k % kEnginesPerTab == 0) left = kGridLeft;
    }
}

// More than a count: it also copies the ticks into EngineTable, so Selected is up to date for
// every slot afterwards.
int TForm1::CountSelectedEngines() {
    int count = 0;
    for (int k = 1; k <= kEngineSlots; ++k) {
        EngineTable[k].Selected = EngineCheckBoxes[k]->isChecked();
        if (EngineTable[k].Selected) ++count;
    }
    return count;
}

void TForm1::TickShownTab(bool ticked) {
    // The shown page covers kEnginesPerTab slots from here: page 0 starts at slot 1, page 1 at
    // kEnginesPerTab + 1. Ticks on the other pages are not touched.
    const int first = PageControl1->currentIndex() * kEnginesPerTab + 1;
    for (int k = first; k < first + kEnginesPerTab; ++k) {
        if (EngineCheckBoxes[k]->isEnabled()) EngineCheckBoxes[k]->setChecked(ticked);
    }
}

void TForm1::Button1Click() { TickShownTab(true); }
void TForm1::Button2Click() { TickShownTab(false); }

void TForm1::OptionButtonClick() {
    if (windows_) ShowOptionsDialog(*windows_);
}

void TForm1::InfoButtonClick() {
    // exec() blocks until the dialog is closed. Without a window set or without the dialog the
    // button does nothing.
    if (windows_ && windows_->Form2) windows_->Form2->exec();
}

void TForm1::HelpButtonClick() { Help().ShowContext(kHelpContextMainWindow); }

// Goes through close(), so that closeEvent() halts a running search and saves the settings here
// too.
void TForm1::EndButtonClick() { close(); }

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The move() below sets WA_Moved itself, so later showings return here and keep the position.
    if (testAttribute(Qt::WA_Moved)) return;  // centred once, then where the user puts it
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

bool TForm1::event(QEvent* event) {
    // WindowActivate arrives each time the window gains the focus. The flag is set before the call
    // is queued, so a second activation in between cannot queue another load.
    if (event->type() == QEvent::WindowActivate && !activatedOnce_) {
        // Queued, so the settings (and the first-start hint they may show) come after the
        // activation has been handled, not inside it.
        activatedOnce_ = true;
        QTimer::singleShot(0, this, &TForm1::FormActivateFirstTime);
    }
    return QWidget::event(event);
}

// Runs once, from the event loop. The settings are loaded before the signal goes out, so its
// receivers find the controls filled.
void TForm1::FormActivateFirstTime() {
    LoadSettings(DataDirectory + "ZEB.CFG");
    // The remembered words are selected, so that typing replaces them.
    Edit1->selectAll();
    emit firstActivation();
}

// Closing can take two rounds. While a search runs, this close is refused and only noted in
// closeAfterSearch_; the settings are saved in the round that finds no search running.
void TForm1::closeEvent(QCloseEvent* event) {
    if (SearchRunning()) {
        // Stop the search first, as Halt does; the window closes once it has returned.
        closeAfterSearch_ = true;
        // Set, like closeAfterSearch_, before the stop is requested, so that both are in place
        // however soon the search ends.
        Search->QuietEnd = true;
        StopButtonClick();
        event->ignore();
        return;
    }
    // If saving fails the window stays open and closing() is not emitted, so the user can try
    // again without losing what the controls hold.
    if (!SaveSettings(DataDirectory + "ZEB.CFG")) {
        event->ignore();
        return;
    }
    event->accept();
    emit closing();
}

}  // namespace findlark::gui
