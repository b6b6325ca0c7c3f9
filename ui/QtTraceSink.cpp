/*
 * Bridges the platform trace to Qt logging. Constructing the sink installs it and destroying it
 * installs null. Each layer maps to its own logging category, and that category's debug switch
 * decides both Enabled and whether Write's line appears.
 */
#include "ui/QtTraceSink.h"

#include <QString>

#include "ui/LogCategories.h"

namespace ui {

namespace {

const QLoggingCategory& Category(platform::TraceLayer layer) {
    switch (layer) {
        case platform::TraceLayer::Platform:
            return lcPlatform();
        case platform::TraceLayer::Session:
            return lcSession();
        case platform::TraceLayer::Settings:
            return lcSettings();
        case platform::TraceLayer::History:
            return lcHistory();
        case platform::TraceLayer::Controller:
            return lcController();
    }
    // Reached only with a layer value outside the listed ones, whose lines then go to the platform
    // category.
    return lcPlatform();
}

}  // namespace

QtTraceSink::QtTraceSink() {
    platform::Trace::Install(this);
}

QtTraceSink::~QtTraceSink() {
    platform::Trace::Install(nullptr);
}

bool QtTraceSink::Enabled(platform::TraceLayer layer) const {
    return Category(layer).isDebugEnabled();
}

void QtTraceSink::Write(platform::TraceLayer layer, std::string_view line) {
    // Lines hold protocol and file facts in ASCII; anything else is shown as Latin-1 rather
    // than guessed at.
    qCDebug(Category(layer)).noquote() << QString::fromLatin1(line.data(), qsizetype(line.size()));
}

}  // namespace ui
