#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

enum class SecretItemKind {
    genericPassword,
    key,
    certificate,
};

// The attributes that name a secret-store item. An item is identified by its
// class and all five attributes exactly as it was added; a query matches every
// item of its class whose attributes equal each non-empty attribute of the
// query. Attributes are not secret: the store may show them (a keyring
// browser does).
struct SecretItemAttributes {
    SecretItemKind itemClass = SecretItemKind::genericPassword;
    QString service;
    QString account;
    QString label;
    QByteArray applicationTag;

    // Every attribute as stored: "class" ("generic-password", "key" or
    // "certificate"), "service", "account", "label" and "application-tag"
    // (lower-case hexadecimal), in that order; absent ones as empty text.
    QList<std::pair<QString, QString>> storedText() const;
    // The attributes a query compares: "class" and every non-empty one.
    QList<std::pair<QString, QString>> queryText() const;
    // A readable name for a keyring browser: the label, else service and account.
    QString displayName() const;
};
