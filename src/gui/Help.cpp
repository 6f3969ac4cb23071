/*
 * Opens the help page at the section of a context number, trying one opener after another until
 * one accepts. Help() hands out the shared help system and makes a BrowserHelp on first use;
 * SetHelpSystem swaps it. Within BrowserHelp, PagePath finds the file, PageUrl adds the anchor and
 * ShowContext does the opening, with a notice when the page is missing or no opener works.
 */
#include "gui/Help.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>

#include "core/launch/go_to_web.h"
#include "gui/DataHome.h"
#include "gui/DesktopOpener.h"
#include "gui/ShowNotice.h"

namespace findlark::gui {

namespace {
std::unique_ptr<HelpSystem>& Current() {
    static std::unique_ptr<HelpSystem> help;
    return help;
}
}  // namespace

HelpSystem& Help() {
    auto& help = Current();
    if (!help) help = std::make_unique<BrowserHelp>();
    return *help;
}

// The previous help system is destroyed here, so a reference obtained from Help() earlier must not
// be used afterwards.
void SetHelpSystem(std::unique_ptr<HelpSystem> help) { Current() = std::move(help); }

QStringList BrowserHelp::DefaultSearchDirs() { return InstalledDirs(QStringLiteral("help")); }

BrowserHelp::BrowserHelp(QStringList searchDirs, std::unique_ptr<RegistryView> registry,
                         std::unique_ptr<ShellStarter> shell)
    : searchDirs_(std::move(searchDirs)),
      registry_(std::move(registry)),
      shell_(std::move(shell)) {}

QString BrowserHelp::PagePath() const {
    for (const QString& dir : searchDirs_) {
        const QFileInfo page(QDir(dir), kHelpPageName);
        if (page.isFile()) return page.canonicalFilePath();
    }
    return {};
}

QUrl BrowserHelp::PageUrl(int context) const {
    const QString path = PagePath();
    if (path.isEmpty()) return {};
    QUrl url = QUrl::fromLocalFile(path);
    // The number itself is the anchor's name: context 130 gives an address ending in
    // "findlark-hilfe.html#130", so the page needs an anchor of that name.
    url.setFragment(QString::number(context));
    return url;
}

QString BrowserHelp::MissingPageMessage() {
    return QStringLiteral(
               "Die Hilfeseite %1 wurde nicht gefunden!\n"
               "Bitte installieren Sie Findlark vollständig, um die Hilfe zu nutzen.")
        .arg(kHelpPageName);
}

QString BrowserHelp::OpenFailedMessage(const QString& path) {
    return QStringLiteral(
               "Die Hilfeseite konnte nicht im Web-Browser geöffnet werden.\n"
               "Sie finden sie unter %1")
        .arg(QDir::toNativeSeparators(path));
}

void BrowserHelp::ShowContext(int context) {
    const QUrl url = PageUrl(context);
    if (url.isEmpty()) {
        ShowNotice(MissingPageMessage());
        return;
    }
    // FullyEncoded leaves only ASCII, an "ü" in the path becoming "%C3%BC", so toLatin1 loses
    // nothing.
    const QByteArray address = url.toString(QUrl::FullyEncoded).toLatin1();
    TGoToWeb browser(*registry_, *shell_);
    browser.SetBrowserState(TBrowserState::gwNormal);
    browser.SetUrl(address.toStdString());
    if (browser.OpenUrl()) return;
    // No registered browser: the desktop's opener shows the page, if not at its section.
    if (QDesktopServices::openUrl(url) || OpenWithDesktopOpener(url)) return;
    ShowNotice(OpenFailedMessage(url.toLocalFile()));
}

}  // namespace findlark::gui
