#pragma once

#include <QByteArray>

// Sets the process's local time zone (TZ, then tzset) for as long as the
// object lives, then puts back what was there. ok() is false when the system
// lacks the zone (no tzdata), in which case nothing is changed.
class LocalZone
{
public:
    explicit LocalZone(const QByteArray &zone);
    ~LocalZone();
    LocalZone(const LocalZone &) = delete;
    LocalZone &operator=(const LocalZone &) = delete;

    bool ok() const { return applied; }

private:
    bool applied = false;
    bool had_zone = false;
    QByteArray saved_zone;
};
