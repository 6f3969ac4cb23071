#pragma once
// Shared by the GUI tests: a data directory of its own per test, with an ENGINES.CFG made
// from a list of names, and the program's windows started on it.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <string>
#include <vector>

#include "gui/Application.h"
#include "gui/Startup.h"

namespace findlark::test {

// One 13-line block; a name of "" gives a block with valid numbers but no engine.
inline std::string EngineBlock(const std::string& name, const std::string& topCut = "0") {
    std::string b;
    for (const std::string& line :
         {name, std::string("FALSE"), std::string("TRUE"), std::string("http://127.0.0.1/s?q="),
          std::string(""), std::string("<ol>"), std::string("</ol>"), topCut, std::string("0"),
          std::string(""), std::string(""), std::string(""), std::string("")})
        b += line + "\r\n";
    return b;
}

class DataDir {
  public:
    DataDir() { QVERIFY2(dir_.isValid(), "no temporary directory"); }
    // The data directory as the main window takes it.
    std::string path() const { return QFile::encodeName(dir_.path()).toStdString(); }
    QString qpath() const { return dir_.path(); }

    void writeRaw(const std::string& bytes) const {
        QFile f(dir_.filePath(QStringLiteral("ENGINES.CFG")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(bytes.data(), static_cast<qint64>(bytes.size())),
                 static_cast<qint64>(bytes.size()));
    }
    void writeEngines(const std::vector<std::string>& names) const {
        std::string all;
        for (const auto& n : names) all += EngineBlock(n);
        writeRaw(all);
    }

  private:
    QTemporaryDir dir_;
};

// The options of a program that works in `data`.
inline gui::FindlarkShell::Options ShellOptions(const DataDir& data) {
    gui::FindlarkShell::Options options;
    options.dataDirectory = data.path();
    return options;
}

// Starts the program and lets the splash's three seconds pass at once.
inline void StartPastTheSplash(gui::FindlarkShell& shell) {
    shell.Start();
    for (int tick = 0; tick < 3; ++tick) shell.windows().StartupForm->Timer1Timer();
}

// Names for all 72 slots: "Engine 1" ... "Engine 72".
inline std::vector<std::string> AllSlotNames() {
    std::vector<std::string> names;
    for (int k = 1; k <= 72; ++k) names.push_back("Engine " + std::to_string(k));
    return names;
}

}  // namespace findlark::test
