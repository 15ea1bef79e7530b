#include "PlatformTestSupport.h"

#include <QtCore/QFileInfo>

#include <stdexcept>

namespace tbtest {

SshServer sshServer()
{
    SshServer s;
    s.host = qEnvironmentVariable("TB_TEST_SSH_HOST");
    s.port = qEnvironmentVariableIntValue("TB_TEST_SSH_PORT");
    s.kbdIntPort = qEnvironmentVariableIntValue("TB_TEST_SSH_KBDINT_PORT");
    s.user = qEnvironmentVariable("TB_TEST_SSH_USER");
    s.password = qEnvironmentVariable("TB_TEST_SSH_PASSWORD");
    s.keyFile = qEnvironmentVariable("TB_TEST_SSH_KEY");
    s.hostKeyFile = qEnvironmentVariable("TB_TEST_SSH_HOST_KEY");
    if (s.host.isEmpty() || s.port == 0 || s.kbdIntPort == 0 || s.user.isEmpty()
        || s.password.isEmpty() || !QFileInfo::exists(s.keyFile))
        throw std::runtime_error(
            "The test SSH server is missing: TB_TEST_SSH_* are not set. Run the "
            "tests with scripts/test, which starts it.");
    return s;
}

}  // namespace tbtest
