#pragma once
// The windows are laid out for a 120 pixels-per-inch screen and scaled to the screen they
// run on. The pixels per inch can be pinned, so tests and screenshots see one fixed layout.
#include <QFont>
#include <QRect>
#include <QString>

class QWidget;

namespace findlark::gui {

inline constexpr int kDesignPixelsPerInch = 120;

// The screen's logical pixels per inch, or the pinned value.
int ScreenPixelsPerInchNow();
// 0 unpins.
void SetPixelsPerInchOverride(int pixelsPerInch);

// Pins the pixels per inch while it lives.
class PixelsPerInchPin {
  public:
    explicit PixelsPerInchPin(int pixelsPerInch);
    ~PixelsPerInchPin();
    PixelsPerInchPin(const PixelsPerInchPin&) = delete;
    PixelsPerInchPin& operator=(const PixelsPerInchPin&) = delete;

  private:
    int previous_;
};

class DesignScale {
  public:
    explicit DesignScale(int pixelsPerInch) : ppi_(pixelsPerInch) {}
    int pixelsPerInch() const { return ppi_; }

    // A designed length, rounded to the nearest pixel.
    int operator()(int designed) const;
    // Edges are scaled, not widths, so controls that touch at design size still touch.
    QRect rect(int left, int top, int width, int height) const;
    QSize size(int width, int height) const { return rect(0, 0, width, height).size(); }

    void place(QWidget* w, int left, int top, int width, int height) const;
    // For controls that size themselves to their text.
    void placeAutoSized(QWidget* w, int left, int top) const;

    // A font given in pixels at design size.
    QFont font(const QString& family, int designPixels, bool bold = false) const;

  private:
    int ppi_;
};

inline const QString kFontSansSerif = QStringLiteral("MS Sans Serif");
inline const QString kFontArial = QStringLiteral("Arial");

// Maps the designed font families onto fonts that exist on this machine.
void InstallFontSubstitutes();

}  // namespace findlark::gui

namespace findlark::gui {

// Tooltip timing of the whole program.
inline constexpr int kHintPauseMs = 500;       // before the first tooltip
inline constexpr int kHintShortPauseMs = 100;  // before a further one while one shows
inline constexpr int kHintHidePauseMs = 5000;  // how long a tooltip stays

// Gives `w` its tooltip ("\n" breaks the line) and the program's tooltip duration.
void SetHint(QWidget* w, const QString& hint);

}  // namespace findlark::gui
