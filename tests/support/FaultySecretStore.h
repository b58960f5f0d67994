#pragma once

// A secret store that fails on request, for tests of the sync service's
// secret-store users.

#include "SecretStore.h"

#include <QList>

#include <functional>
#include <utility>

enum class Operation { add, update, copyMatching, remove };

// Passes every call on to a real store, after asking `fault` whether to
// answer with a failure status instead (SecretStatus::success passes), and
// records the calls that change something.
class FaultySecretStore final : public SecretStore
{
public:
    using Fault = std::function<std::int32_t(Operation, const SecretItemAttributes &)>;

    FaultySecretStore(SecretStore &inner, Fault fault) : m_inner(inner), m_fault(std::move(fault)) {}

    std::int32_t add(const SecretItemAttributes &item, const QByteArray &value) override;
    std::int32_t update(const SecretItemAttributes &query, const QByteArray &value) override;
    ReadResult copyMatching(const SecretItemAttributes &query) override;
    std::int32_t remove(const SecretItemAttributes &query) override;

    const QList<std::pair<Operation, SecretItemKind>> &changes() const { return m_changes; }

private:
    std::int32_t pass(Operation operation, const SecretItemAttributes &attributes, const std::function<std::int32_t()> &call);

    SecretStore &m_inner;
    Fault m_fault;
    QList<std::pair<Operation, SecretItemKind>> m_changes;
};
