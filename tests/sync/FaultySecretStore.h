#pragma once

// A secret store that fails on request, for tests of the sync service's
// secret-store users. Included by the tests that need it, because
// tests/support is not linked with the sync library.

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

    std::int32_t add(const SecretItemAttributes &item, const QByteArray &value) override
    {
        m_changes.append({Operation::add, item.itemClass});
        return pass(Operation::add, item, [&] { return m_inner.add(item, value); });
    }
    std::int32_t update(const SecretItemAttributes &query, const QByteArray &value) override
    {
        m_changes.append({Operation::update, query.itemClass});
        return pass(Operation::update, query, [&] { return m_inner.update(query, value); });
    }
    ReadResult copyMatching(const SecretItemAttributes &query) override
    {
        const std::int32_t status = m_fault(Operation::copyMatching, query);
        return status == SecretStatus::success ? m_inner.copyMatching(query) : ReadResult{status, {}};
    }
    std::int32_t remove(const SecretItemAttributes &query) override
    {
        m_changes.append({Operation::remove, query.itemClass});
        return pass(Operation::remove, query, [&] { return m_inner.remove(query); });
    }

    const QList<std::pair<Operation, SecretItemKind>> &changes() const { return m_changes; }

private:
    std::int32_t pass(Operation operation, const SecretItemAttributes &attributes, const std::function<std::int32_t()> &call)
    {
        const std::int32_t status = m_fault(operation, attributes);
        return status == SecretStatus::success ? call() : status;
    }

    SecretStore &m_inner;
    Fault m_fault;
    QList<std::pair<Operation, SecretItemKind>> m_changes;
};
