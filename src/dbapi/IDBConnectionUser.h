#pragma once

#include <QString>

// The interface of the database access objects.
class IDBConnectionUser
{
public:
    virtual ~IDBConnectionUser() = default;
    // Releases every prepared statement; each is prepared again on its next use.
    virtual void cleanUpRessources() = 0;
    // The text of every statement of the object, each prepared.
    virtual QString listPreparedStatements() = 0;
};
