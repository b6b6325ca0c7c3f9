#pragma once

#include <QLoggingCategory>

// One logging category per layer, all silent unless switched on, e.g. with
// QT_LOGGING_RULES="access.*.debug=true" or "access.session.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcPlatform)
Q_DECLARE_LOGGING_CATEGORY(lcSession)
Q_DECLARE_LOGGING_CATEGORY(lcSettings)
Q_DECLARE_LOGGING_CATEGORY(lcHistory)
Q_DECLARE_LOGGING_CATEGORY(lcController)
Q_DECLARE_LOGGING_CATEGORY(lcUi)
