#pragma once
#include <QObject>

// The archive's data module: the database connection and queries (never opened by the album).
class TBazaDM : public QObject {
    Q_OBJECT
public:
    explicit TBazaDM(QObject *parent = nullptr);
};
