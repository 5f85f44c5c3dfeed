// The journal's test executables: Qt's application object (Qt SQL loads its
// drivers through it; the reader answers on its event loop) and one
// PostgreSQL cluster, started when a test first needs it.

#include "support/PostgresCluster.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new test_support::PostgresEnvironment);
    return RUN_ALL_TESTS();
}
