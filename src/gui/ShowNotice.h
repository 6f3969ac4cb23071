#pragma once
// The program's one message box: modal, a question icon, caption "Confirm", one "OK" button.
#include <QString>
#include <QStringList>
#include <string_view>

namespace findlark::gui {

// Returns when the user has closed the box. A "\n" in the text starts a new line.
void ShowNotice(const QString& text);
// The same for a Windows-1252 text of the core.
void ShowNotice(std::string_view cp1252Text);

// The error box of a value that cannot be converted: a stop icon, the application title as
// caption, one "OK" button. Scripted and closed by itself like the notices.
void ShowErrorMessage(const QString& text);

// For runs nobody watches (the program driven by a test): every notice is shown, written to
// stderr and closed by itself after a moment. Set by the option --auto-close-notices.
void SetAutoCloseNotices(bool on);

// While one lives, notices are only recorded and ShowNotice returns at once, so tests that
// trigger a notice never wait on a modal box.
class ScriptedNotices {
  public:
    ScriptedNotices();
    ~ScriptedNotices();
    ScriptedNotices(const ScriptedNotices&) = delete;
    ScriptedNotices& operator=(const ScriptedNotices&) = delete;

    const QStringList& texts() const { return texts_; }
    void clear() { texts_.clear(); }

  private:
    friend void ShowNotice(const QString& text);
    friend void ShowErrorMessage(const QString& text);
    QStringList texts_;
    ScriptedNotices* previous_;
};

}  // namespace findlark::gui
