#include "ui/LogCategories.h"

// Warnings and worse would always show; the layers only ever write debug lines, so nothing
// shows by default.
Q_LOGGING_CATEGORY(lcPlatform, "access.platform", QtWarningMsg)
Q_LOGGING_CATEGORY(lcSession, "access.session", QtWarningMsg)
Q_LOGGING_CATEGORY(lcSettings, "access.settings", QtWarningMsg)
Q_LOGGING_CATEGORY(lcHistory, "access.history", QtWarningMsg)
Q_LOGGING_CATEGORY(lcController, "access.controller", QtWarningMsg)
Q_LOGGING_CATEGORY(lcUi, "access.ui", QtWarningMsg)
