/*
 * Shows notices and errors as modal boxes, or only records them for tests. Both kinds look at
 * g_script first and reach ShowBox only while it is null, so scripting wins over automatic
 * closing. The two globals hold for the whole program.
 */
#include "gui/ShowNotice.h"

#include <QMessageBox>
#include <QTimer>
#include <cstdio>

#include "gui/Application.h"
#include "gui/QtText.h"

namespace findlark::gui {

namespace {
ScriptedNotices* g_script = nullptr;
bool g_autoClose = false;
constexpr int kAutoCloseDelayMs = 200;
}  // namespace

// The instances form a stack linked by previous_: with A and then B alive, B records, and its end
// puts A back. They must end in reverse order of creation, or g_script would point to a dead one.
ScriptedNotices::ScriptedNotices() : previous_(g_script) { g_script = this; }
ScriptedNotices::~ScriptedNotices() { g_script = previous_; }

void SetAutoCloseNotices(bool on) { g_autoClose = on; }

namespace {
// The modal box with one "OK" button; in an unattended run it is echoed and closes by itself.
void ShowBox(QMessageBox::Icon icon, const QString& caption, const QString& text) {
    QMessageBox box(icon, caption, text, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    if (g_autoClose) {
        std::fprintf(stderr, "%s\n", text.toUtf8().constData());
        std::fflush(stderr);
        // Armed before exec(), which blocks but runs the event loop that fires the timer. With the
        // box as context, the timer is dropped if the box is gone sooner.
        QTimer::singleShot(kAutoCloseDelayMs, &box, &QMessageBox::accept);
    }
    box.exec();
}
}  // namespace

void ShowNotice(const QString& text) {
    if (g_script) {
        g_script->texts_.append(text);
        return;
    }
    ShowBox(QMessageBox::Question, QStringLiteral("Confirm"), text);
}

void ShowErrorMessage(const QString& text) {
    if (g_script) {
        g_script->texts_.append(text);
        return;
    }
    ShowBox(QMessageBox::Critical, kApplicationTitle, text);
}

void ShowNotice(std::string_view cp1252Text) { ShowNotice(FromCp1252(cp1252Text)); }

}  // namespace findlark::gui
