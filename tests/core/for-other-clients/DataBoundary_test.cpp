#include "CloudAccessTokenDataBoundary.h"
#include "CloudAccountDataBoundary.h"
#include "CloudAuthorizationDataBoundary.h"
#include "TodoActivationDataBoundary.h"
#include "TodoTestSupport.h"
#include "WidgetTodoSnapshotStore.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using OptionalString = std::optional<QString>;
using OptionalItems = std::optional<QList<TodoItem>>;

QList<TodoItem> itemsTitled(std::initializer_list<const char *> titles)
{
    QList<TodoItem> items;
    for (const char *title : titles)
        items.append(makeTodo(QString::fromUtf8(title)));
    return items;
}

const auto rowName = [](const auto &info) { return std::string(info.param.name); };

struct AccountIDCase {
    const char *name;
    friend void PrintTo(const AccountIDCase &row, std::ostream *os) { *os << row.name; }
    OptionalString input;
    OptionalString expected;
};

class NormalizedAccountID : public testing::TestWithParam<AccountIDCase> {};

TEST_P(NormalizedAccountID, CanonicalUUIDsOnlyInLowerCase)
{
    // Given an account identifier, only a canonical UUID (after trimming) survives, in lower case.
    EXPECT_EQ(CloudAccountDataBoundary::normalizedAccountID(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, NormalizedAccountID,
    testing::Values(
        AccountIDCase{"upperCaseWithSpaces", QStringLiteral("  E621E1F8-C36C-495A-93FC-0C247A3E6E5F \n"),
                      QStringLiteral("e621e1f8-c36c-495a-93fc-0c247a3e6e5f")},
        AccountIDCase{"mixedCase", QStringLiteral("e621E1F8-c36c-495A-93fc-0C247A3E6E5f"),
                      QStringLiteral("e621e1f8-c36c-495a-93fc-0c247a3e6e5f")},
        AccountIDCase{"nilUUID", QStringLiteral("00000000-0000-0000-0000-000000000000"),
                      QStringLiteral("00000000-0000-0000-0000-000000000000")},
        AccountIDCase{"absent", std::nullopt, std::nullopt},
        AccountIDCase{"word", QStringLiteral("account"), std::nullopt},
        AccountIDCase{"blank", QStringLiteral(" \t\n"), std::nullopt},
        AccountIDCase{"braced", QStringLiteral("{e621e1f8-c36c-495a-93fc-0c247a3e6e5f}"), std::nullopt},
        AccountIDCase{"withoutHyphens", QStringLiteral("e621e1f8c36c495a93fc0c247a3e6e5f"), std::nullopt},
        AccountIDCase{"misplacedHyphen", QStringLiteral("e621e1f-8c36c-495a-93fc-0c247a3e6e5f"), std::nullopt},
        AccountIDCase{"notHex", QStringLiteral("g621e1f8-c36c-495a-93fc-0c247a3e6e5f"), std::nullopt},
        AccountIDCase{"trailingText", QStringLiteral("e621e1f8-c36c-495a-93fc-0c247a3e6e5f x"), std::nullopt}),
    rowName);

struct ReconcileCase {
    const char *name;
    friend void PrintTo(const ReconcileCase &row, std::ostream *os) { *os << row.name; }
    OptionalString previousOwnerID;
    bool keepsItems;
};

class LocalItemsForReconcile : public testing::TestWithParam<ReconcileCase> {};

TEST_P(LocalItemsForReconcile, ItemsOfAnotherAccountAreNotCarriedOver)
{
    // Given local items and the account signing in, they are kept unless a different account owned them.
    const QList<TodoItem> items = itemsTitled({"a", "b"});
    const QList<TodoItem> result =
        CloudAccountDataBoundary::localItemsForReconcile(items, GetParam().previousOwnerID, QStringLiteral("account-1"));
    EXPECT_EQ(result, GetParam().keepsItems ? items : QList<TodoItem>());
}

INSTANTIATE_TEST_SUITE_P(Owners, LocalItemsForReconcile,
                         testing::Values(ReconcileCase{"noPreviousOwner", std::nullopt, true},
                                         ReconcileCase{"sameOwner", QStringLiteral("account-1"), true},
                                         ReconcileCase{"otherOwner", QStringLiteral("account-2"), false},
                                         ReconcileCase{"ownerDiffersInCase", QStringLiteral("Account-1"), false}),
                         rowName);

struct PendingAttemptCase {
    const char *name;
    friend void PrintTo(const PendingAttemptCase &row, std::ostream *os) { *os << row.name; }
    OptionalString currentState;
    OptionalString currentVerifier;
    bool expected;
};

class IsCurrentPendingAttempt : public testing::TestWithParam<PendingAttemptCase> {};

TEST_P(IsCurrentPendingAttempt, BothValuesPresentAndEqual)
{
    // Given the expected state "s" and verifier "v", the attempt is current only when both current values match.
    const PendingAttemptCase row = GetParam();
    EXPECT_EQ(CloudAuthorizationDataBoundary::isCurrentPendingAttempt(QStringLiteral("s"), QStringLiteral("v"),
                                                                      row.currentState, row.currentVerifier),
              row.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Attempts, IsCurrentPendingAttempt,
    testing::Values(PendingAttemptCase{"bothMatch", QStringLiteral("s"), QStringLiteral("v"), true},
                    PendingAttemptCase{"stateAbsent", std::nullopt, QStringLiteral("v"), false},
                    PendingAttemptCase{"verifierAbsent", QStringLiteral("s"), std::nullopt, false},
                    PendingAttemptCase{"stateDiffers", QStringLiteral("t"), QStringLiteral("v"), false},
                    PendingAttemptCase{"verifierDiffers", QStringLiteral("s"), QStringLiteral("w"), false}),
    rowName);

struct TokenCase {
    const char *name;
    friend void PrintTo(const TokenCase &row, std::ostream *os) { *os << row.name; }
    OptionalString currentAccessToken;
    OptionalString expected;
};

class ReplacementAfterUnauthorized : public testing::TestWithParam<TokenCase> {};

TEST_P(ReplacementAfterUnauthorized, OnlyADifferentCurrentTokenIsReused)
{
    // Given the rejected token "old", a retry may use the current token only when another request already replaced it.
    EXPECT_EQ(CloudAccessTokenDataBoundary::replacementAfterUnauthorized(QStringLiteral("old"),
                                                                         GetParam().currentAccessToken),
              GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Tokens, ReplacementAfterUnauthorized,
                         testing::Values(TokenCase{"sameAsRejected", QStringLiteral("old"), std::nullopt},
                                         TokenCase{"absent", std::nullopt, std::nullopt},
                                         TokenCase{"refreshed", QStringLiteral("new"), QStringLiteral("new")}),
                         rowName);

struct ActivationCase {
    const char *name;
    friend void PrintTo(const ActivationCase &row, std::ostream *os) { *os << row.name; }
    bool hasRepository;
    bool hasSnapshot;
    const char *expectedSource;
};

class ItemsBeforeCloudSync : public testing::TestWithParam<ActivationCase> {};

TEST_P(ItemsBeforeCloudSync, RepositoryThenSnapshotThenMemory)
{
    // Given the available sources, sync starts from the repository, else the snapshot, else memory; an empty list counts.
    const ActivationCase row = GetParam();
    const QList<TodoItem> memory = itemsTitled({"memory"});
    const QList<TodoItem> repository; // read, and empty
    const QList<TodoItem> snapshot = itemsTitled({"snapshot"});
    const QList<TodoItem> result = TodoActivationDataBoundary::itemsBeforeCloudSync(
        memory, row.hasRepository ? OptionalItems(repository) : std::nullopt,
        row.hasSnapshot ? OptionalItems(snapshot) : std::nullopt);
    const std::string source = result == repository ? "repository" : result == snapshot ? "snapshot" : "memory";
    EXPECT_EQ(source, row.expectedSource);
}

INSTANTIATE_TEST_SUITE_P(Sources, ItemsBeforeCloudSync,
                         testing::Values(ActivationCase{"all", true, true, "repository"},
                                         ActivationCase{"repositoryOnly", true, false, "repository"},
                                         ActivationCase{"snapshotAndMemory", false, true, "snapshot"},
                                         ActivationCase{"memoryOnly", false, false, "memory"}),
                         rowName);

TEST(ItemsBeforeCloudSyncWithStore, InertSnapshotStoreLeavesMemory)
{
    // Given no repository items and the snapshot store's load, sync starts from the items in memory.
    const QList<TodoItem> memory = itemsTitled({"memory"});
    const std::optional<WidgetTodoSnapshotStore::Snapshot> snapshot = WidgetTodoSnapshotStore::load();
    const OptionalItems snapshotItems = snapshot ? OptionalItems(snapshot->items) : std::nullopt;
    EXPECT_EQ(TodoActivationDataBoundary::itemsBeforeCloudSync(memory, std::nullopt, snapshotItems), memory);
}

} // namespace
