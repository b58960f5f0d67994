/*
 * Wraps another SecretStore. add, update and remove are logged with their item class in m_changes,
 * and then pass asks m_fault for a status and calls the inner store only on SecretStatus::success.
 * Reads are not logged, and a failed copyMatching returns the fault's status with an empty result.
 */
#include "FaultySecretStore.h"

std::int32_t FaultySecretStore::add(const SecretItemAttributes &item, const QByteArray &value)
{
    // Logged before the fault is asked, so a change that fails still shows in changes().
    m_changes.append({Operation::add, item.itemClass});
    return pass(Operation::add, item, [&] { return m_inner.add(item, value); });
}

std::int32_t FaultySecretStore::update(const SecretItemAttributes &query, const QByteArray &value)
{
    m_changes.append({Operation::update, query.itemClass});
    return pass(Operation::update, query, [&] { return m_inner.update(query, value); });
}

SecretStore::ReadResult FaultySecretStore::copyMatching(const SecretItemAttributes &query)
{
    const std::int32_t status = m_fault(Operation::copyMatching, query);
    return status == SecretStatus::success ? m_inner.copyMatching(query) : ReadResult{status, {}};
}

std::int32_t FaultySecretStore::remove(const SecretItemAttributes &query)
{
    m_changes.append({Operation::remove, query.itemClass});
    return pass(Operation::remove, query, [&] { return m_inner.remove(query); });
}

std::int32_t FaultySecretStore::pass(Operation operation, const SecretItemAttributes &attributes,
                                     const std::function<std::int32_t()> &call)
{
    const std::int32_t status = m_fault(operation, attributes);
    return status == SecretStatus::success ? call() : status;
}
