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

ScriptedNotices::ScriptedNotices() : previous_(g_script) { g_script = this; }
ScriptedNotices::~ScriptedNotices() { g_script = previous_; }

void SetAutoCloseNotices(bool on) { g_autoClose = on; }

void ShowNotice(const QString& text) {
    if (g_script) {
        g_script->texts_.append(text);
        return;
    }
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"), text, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    if (g_autoClose) {
        std::fprintf(stderr, "%s\n", text.toUtf8().constData());
        std::fflush(stderr);
        QTimer::singleShot(kAutoCloseDelayMs, &box, &QMessageBox::accept);
    }
    box.exec();
}

void ShowErrorMessage(const QString& text) {
    if (g_script) {
        g_script->texts_.append(text);
        return;
    }
    QMessageBox box(QMessageBox::Critical, kApplicationTitle, text, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    if (g_autoClose) {
        std::fprintf(stderr, "%s\n", text.toUtf8().constData());
        std::fflush(stderr);
        QTimer::singleShot(kAutoCloseDelayMs, &box, &QMessageBox::accept);
    }
    box.exec();
}

void ShowNotice(std::string_view cp1252Text) { ShowNotice(FromCp1252(cp1252Text)); }

}  // namespace findlark::gui
