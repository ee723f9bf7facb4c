#pragma once

#include <QFile>
#include <QtTest>

#include "converter/converter_tab.h"

namespace korvex::test {

inline QString data(const char* name) {
    return QString(KORVEX_TEST_DATA) + "/" + name;
}

inline QByteArray readAll(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// A Converter tab on screen with its dialogs, share sheet and Plot tab answered by the test.
struct ConverterFixture {
    ConverterTabState state;
    std::vector<std::vector<RFFilePtr>> sent;
    // What the Plot tab was told of the sources not sent, with each send.
    QStringList notSent;
    ConverterTab tab{&state, [this](std::vector<RFFilePtr> f, const QString& n) {
                         sent.push_back(std::move(f));
                         notSent << n;
                     }};
    QString folderAnswer;
    QString saveAnswer;
    int folderAsked = 0;
    QStringList confirmTexts;
    bool confirmAnswer = true;

    ConverterFixture() {
        state.folderDialog = [this](const QString&) {
            ++folderAsked;
            return folderAnswer;
        };
        state.saveDialog = [this](const QString&, const QString&) { return saveAnswer; };
        state.confirmReplace = [this](const QString& t) {
            confirmTexts << t;
            return confirmAnswer;
        };
        state.shareSheet = [](const QStringList&, const QString&) { return true; };
        state.examplesFolder = QString(KORVEX_TEST_DATA) + "/../../assets/examples";
        tab.resize(900, 1000);
        tab.show();
    }

    // Waits until the running operation has ended.
    void settle() { QTRY_VERIFY(!state._busy); }
    void add(const QStringList& paths) {
        const auto before = state._inputs.size();
        state.addFiles(paths);
        QTRY_VERIFY(state._inputs.size() > before);
    }
    // A child of the screen once the rebuilds queued so far have run.
    template <class T>
    T* find(const QString& name) {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return tab.findChild<T*>(name);
    }
};

}  // namespace korvex::test
