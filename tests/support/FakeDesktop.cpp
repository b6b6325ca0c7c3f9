/*
 * Starts the fake desktop script under python3 with a log in a fresh temporary folder. Each query
 * rereads the whole log, one JSON object per line, so nothing is cached.
 */
#include "support/FakeDesktop.h"

#include <QFile>
#include <QJsonDocument>

namespace testing_support {

// directory_ is declared before log_, so it exists when the path is taken.
FakeDesktop::FakeDesktop() : log_(directory_.filePath("desktop.log")) {
    process_.start("/usr/bin/python3", {ACCESS_FAKE_DESKTOP, log_});
}

FakeDesktop::~FakeDesktop() {
    process_.terminate();
    process_.waitForFinished();
}

QStringList FakeDesktop::Notifications() const {
    QStringList texts;
    for (const QJsonObject& event : Events()) {
        if (event.contains("notification")) {
            texts.append(event.value("notification").toObject().value("body").toString());
        }
    }
    return texts;
}

QList<QJsonObject> FakeDesktop::Events() const {
    QFile file(log_);
    QList<QJsonObject> events;
    if (file.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (!line.isEmpty()) {
                // A line that is not valid JSON yields an empty object.
                events.append(QJsonDocument::fromJson(line).object());
            }
        }
    }
    return events;
}

}  // namespace testing_support
