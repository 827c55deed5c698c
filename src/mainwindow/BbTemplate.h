#pragma once
// The business-motorcycle evaluation template of the GPS-logger model, made sure of at
// start-up, and the ranking's default template fitted to the installation's vehicle mode.
#include <QString>

class DbConnection;

// "MODEL_GPS_BB" is created when missing; Rank row 1's DefaultCriterionID becomes "MODEL_GPS"
// (bbMode 0) or "MODEL_GPS_BB" (bbMode 1) when it is empty or names the other model template;
// a template chosen by the user, and bbMode 2, keep it. Insert and update are one transaction;
// any failure rolls back silently.
void EnsureBbTemplate(DbConnection& db, int bbMode);

// The default template for that mode given the present one (the present one when unchanged).
QString BbDefaultCriterion(int bbMode, const QString& current);
