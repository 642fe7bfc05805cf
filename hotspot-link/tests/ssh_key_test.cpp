// The key pair on the PC (with the real ssh-keygen in a temporary folder, and stand-ins for a
// missing or failing one) and the texts of the key set-up screen.
#include "hotspot-link/ssh_key.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <sstream>

#include <gtest/gtest.h>

#include "test_files.h"

namespace harnwick {
namespace {

namespace fs = std::filesystem;

// "ssh-ed25519 AAAA..." without the comment.
std::string type_and_blob(const std::string& line) {
  std::istringstream in(line);
  std::string type, blob;
  in >> type >> blob;
  return type + " " + blob;
}

// --- key-character rule, manual commands, test commands ---------------------------------------

TEST(KeyCharacterRule, AcceptsOnlyTheKeyAlphabet) {
  struct Case {
    std::string key;
    bool acceptable;
  };
  const Case cases[] = {
      {"ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIOMq+/= harnwick", true},
      {"ecdsa-sha2-nistp256 AAAA user@host.local_1-2:3", true},
      {"  ssh-ed25519 AAAA harnwick \t\n", true},  // trimmed first
      {"", false},
      {"   \t ", false},
      {"ssh-ed25519 AAAA it's", false},        // quote
      {"ssh-ed25519 AAAA a;rm -rf ~", false},   // semicolon
      {"ssh-ed25519\tAAAA", false},             // tab inside
      {"ssh-ed25519 AAAA\nsecond", false},      // line feed inside
      {"ssh-ed25519 AAAA h\xc3\xa9", false},    // non-ASCII letter
      {"ssh-ed25519 AAAA $(id)", false},
      {"ssh-ed25519 AAAA `id`", false},
      {"ssh-ed25519 AAAA a\"b", false},
      {"ssh-ed25519 AAAA a\\b", false},
      {"ssh-ed25519 AAAA a,b", false},
      // The edges of the allowed ranges: '/' and ':' pass, their neighbours do not.
      {"ssh-ed25519 AAAA 09AZaz+/=@._-:", true},
      {"ssh-ed25519 AAAA a!b", false},
      {"ssh-ed25519 AAAA a<b", false},
      {"ssh-ed25519 AAAA a>b", false},
      {"ssh-ed25519 AAAA a?b", false},
      {"ssh-ed25519 AAAA a[b", false},
      {"ssh-ed25519 AAAA a{b", false},
      {"ssh-ed25519 AAAA a|b", false},
      {"ssh-ed25519 AAAA a~b", false},
      {"ssh-ed25519 AAAA a*b", false},
      {"ssh-ed25519 AAAA a&b", false},
      {"ssh-ed25519 AAAA a#b", false},
      {"ssh-ed25519 AAAA a%b", false},
      {"ssh-ed25519 AAAA a\x7f", false},
      {std::string("ssh-ed25519 AAAA a\0b", 20), false},  // a NUL byte inside
      {"ssh-ed25519 AAAA a\rb", false},
      // Unicode white space is trimmed at the ends but refused inside.
      {"\xc2\xa0ssh-ed25519 AAAA x\xe3\x80\x80", true},
      {"ssh-ed25519\xc2\xa0" "AAAA", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_acceptable_public_key(c.key), c.acceptable) << c.key;
    EXPECT_EQ(pi_key_commands(c.key).has_value(), c.acceptable) << c.key;
  }
}

TEST(PiKeyCommands, FiveLinesWithTheTrimmedKey) {
  EXPECT_EQ(pi_key_commands("  ssh-ed25519 AAAA+/= harnwick \n"),
            "rpi-rw\n"
            "mkdir -p ~/.ssh && chmod 700 ~/.ssh\n"
            "echo 'ssh-ed25519 AAAA+/= harnwick' >> ~/.ssh/authorized_keys\n"
            "chmod 600 ~/.ssh/authorized_keys\n"
            "rpi-ro");
}

TEST(KeyTestCommands, OneCommandPerHotspotWithAndWithoutPort) {
  HotspotConfig a;
  a.id = "a";
  a.name = "A";
  a.host = "192.168.1.50";
  a.user = "pi-star";
  a.port = 2222;
  HotspotConfig b = a;
  b.host = "pi-star.local";
  b.user = "pi";
  b.port.reset();
  b.enabled = false;
  EXPECT_EQ(key_test_commands({a, b}, "C:\\Users\\Op Name\\.ssh\\zav_harnwick"),
            (std::vector<std::string>{
                "ssh -i \"C:\\Users\\Op Name\\.ssh\\zav_harnwick\" -p 2222 pi-star@192.168.1.50 echo connected",
                "ssh -i \"C:\\Users\\Op Name\\.ssh\\zav_harnwick\" pi@pi-star.local echo connected"}));
  EXPECT_TRUE(key_test_commands({}, "/k").empty());
}

// --- ensure_key_pair with the real key generator -------------------------------------------------

TEST(EnsureKeyPair, CreatesThePairAndItsFolders) {
  TempDir tmp;
  const fs::path key = tmp.path() / "profile dir" / ".ssh" / "zav_harnwick";
  auto made = ensure_key_pair(key, "ssh-keygen");
  ASSERT_TRUE(made.ok()) << made.error();
  const SshKeyInfo& info = made.value();
  EXPECT_TRUE(info.created);
  EXPECT_EQ(info.private_path, key.string());
  EXPECT_EQ(info.public_path, key.string() + ".pub");
  EXPECT_TRUE(info.public_key.starts_with("ssh-ed25519 ")) << info.public_key;
  EXPECT_TRUE(info.public_key.ends_with(" harnwick")) << info.public_key;
  EXPECT_EQ(read_file(key.string() + ".pub"), info.public_key + "\n");

  struct stat st {};
  ASSERT_EQ(::stat(key.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_TRUE(read_file(key).starts_with("-----BEGIN OPENSSH PRIVATE KEY-----"));

  // A second call finds both and creates nothing.
  auto again = ensure_key_pair(key, "ssh-keygen");
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_FALSE(again.value().created);
  EXPECT_EQ(again.value().public_key, info.public_key);
}

TEST(EnsureKeyPair, DerivesADeletedPublicKeyFromThePrivateKey) {
  TempDir tmp;
  const fs::path key = tmp.path() / "k";
  auto made = ensure_key_pair(key, "ssh-keygen");
  ASSERT_TRUE(made.ok()) << made.error();
  const std::string private_before = read_file(key);
  fs::remove(key.string() + ".pub");

  auto again = ensure_key_pair(key, "ssh-keygen");
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_FALSE(again.value().created);
  EXPECT_EQ(type_and_blob(again.value().public_key), type_and_blob(made.value().public_key));
  EXPECT_TRUE(fs::exists(key.string() + ".pub"));
  EXPECT_EQ(read_file(key), private_before);
}

TEST(EnsureKeyPair, OnlyTheFirstLineOfThePublicKeyCountsTrimmed) {
  TempDir tmp;
  const fs::path key = tmp.path() / "k";
  ASSERT_TRUE(ensure_key_pair(key, "ssh-keygen").ok());
  const fs::path pub = key.string() + ".pub";
  const std::string line = "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIB harnwick";
  const std::string forms[] = {
      line + "\r\n",
      "  \t" + line + "   \n",
      line + "\nsecond line\n",
      line + "\r\nssh-rsa OTHER\r\n",
      line,  // no line feed at all
  };
  for (const auto& text : forms) {
    write_file(pub, text);
    auto info = ensure_key_pair(key, "ssh-keygen");
    ASSERT_TRUE(info.ok()) << info.error();
    EXPECT_EQ(info.value().public_key, line);
  }
  write_file(pub, "ecdsa-sha2-nistp256 AAAA x\n");
  EXPECT_EQ(ensure_key_pair(key, "ssh-keygen").value().public_key, "ecdsa-sha2-nistp256 AAAA x");
}

TEST(EnsureKeyPair, RefusesAFileThatIsNotAPublicKey) {
  TempDir tmp;
  const fs::path key = tmp.path() / "k";
  ASSERT_TRUE(ensure_key_pair(key, "ssh-keygen").ok());
  const fs::path pub = key.string() + ".pub";
  for (const std::string text : {"-----BEGIN OPENSSH PRIVATE KEY-----\nb3Blbn\n", "", "\n\nssh-ed25519 A\n",
                                 "sk-ssh-ed25519@openssh.com AAAA x\n", "SSH-ED25519 AAAA\n"}) {
    write_file(pub, text);
    auto r = ensure_key_pair(key, "ssh-keygen");
    ASSERT_FALSE(r.ok()) << text;
    EXPECT_EQ(r.error(), pub.string() + " does not look like a public key.");
  }
  write_file(pub, "ssh-ed25519 \xff\xfe\n");
  auto bad = ensure_key_pair(key, "ssh-keygen");
  ASSERT_FALSE(bad.ok());
  EXPECT_TRUE(bad.error().starts_with("Could not read " + pub.string() + ": ")) << bad.error();
}

// Something other than a file in the public key's place is refused at once, never waited on: a
// named pipe nobody writes to would hold a plain open for ever.
TEST(EnsureKeyPair, APublicKeyThatIsNotAFileIsRefusedWithoutWaiting) {
  TempDir tmp;
  const fs::path key = tmp.path() / "k";
  ASSERT_TRUE(ensure_key_pair(key, "ssh-keygen").ok());
  const fs::path pub = key.string() + ".pub";
  struct Case {
    const char* name;
    bool pipe;  // else a folder
    std::string error;
  };
  for (const Case& c : {Case{"folder", false, "Is a directory (os error 21)"},
                        Case{"named pipe", true, "it is a named pipe, not a regular file"}}) {
    SCOPED_TRACE(c.name);
    fs::remove_all(pub);
    if (c.pipe) {
      ASSERT_EQ(::mkfifo(pub.c_str(), 0600), 0);
    } else {
      fs::create_directory(pub);
    }
    auto run = std::async(std::launch::async, [&] { return ensure_key_pair(key, "ssh-keygen"); });
    if (run.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
      ADD_FAILURE() << "ensure_key_pair waits on the " << c.name;
      // A writer that comes and goes lets a reader held in open() go on, so the test can end.
      const int w = ::open(pub.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (w >= 0) ::close(w);
    }
    auto r = run.get();
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "Could not read " + pub.string() + ": " + c.error);
  }
}

TEST(EnsureKeyPair, ParentThatIsAFileCannotBeCreated) {
  TempDir tmp;
  write_file(tmp.path() / "file", "x");
  const fs::path key = tmp.path() / "file" / "sub" / "k";
  auto r = ensure_key_pair(key, "ssh-keygen");
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(r.error().starts_with("Could not create " + (tmp.path() / "file" / "sub").string() + ": "))
      << r.error();
  EXPECT_GT(r.error().size(), ("Could not create " + (tmp.path() / "file" / "sub").string() + ": ").size());
}

TEST(EnsureKeyPair, BareFileNameLiesInTheCurrentFolder) {
  TempDir tmp;
  const fs::path before = fs::current_path();
  fs::current_path(tmp.path());
  auto r = ensure_key_pair("zav_harnwick", "ssh-keygen");
  fs::current_path(before);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_TRUE(r.value().created);
  EXPECT_EQ(r.value().private_path, "zav_harnwick");
  EXPECT_EQ(r.value().public_path, "zav_harnwick.pub");
  EXPECT_TRUE(fs::exists(tmp.path() / "zav_harnwick"));
  EXPECT_EQ(read_file(tmp.path() / "zav_harnwick.pub"), r.value().public_key + "\n");
  // Nothing else was made there.
  EXPECT_EQ(std::distance(fs::directory_iterator(tmp.path()), fs::directory_iterator()), 2);
}

// --- stand-in key generators ----------------------------------------------------------------------

TEST(EnsureKeyPair, MissingKeyGeneratorSaysWhichPackageToInstall) {
  TempDir tmp;
  fs::create_directory(tmp.path() / "empty-bin");
  const std::vector<std::string> env = {"PATH=" + (tmp.path() / "empty-bin").string()};
  auto r = ensure_key_pair(tmp.path() / "k", "ssh-keygen", env);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(),
            "Could not run ssh-keygen (No such file or directory). Install the openssh-client package with "
            "your system's package manager.");
  // Nothing was made; the folder step ran.
  EXPECT_FALSE(fs::exists(tmp.path() / "k"));
  EXPECT_EQ(run_keygen("/nonexistent/ssh-keygen", {"-y"}).error(),
            "Could not run /nonexistent/ssh-keygen (No such file or directory). Install the openssh-client "
            "package with your system's package manager.");
}

TEST(EnsureKeyPair, FailingKeyGeneratorGivesItsTrimmedErrorOutput) {
  TempDir tmp;
  const fs::path bin = tmp.path() / "bin";
  fs::create_directory(bin);
  write_script(bin / "ssh-keygen", "#!/bin/sh\necho 'ignored output'\nprintf '  Saving key failed: disk full \\r\\n\\n' >&2\nexit 1\n");
  const std::vector<std::string> env = {"PATH=" + bin.string()};
  auto r = ensure_key_pair(tmp.path() / "k", "ssh-keygen", env);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "ssh-keygen failed: Saving key failed: disk full");

  write_script(bin / "ssh-keygen", "#!/bin/sh\nexit 2\n");
  EXPECT_EQ(run_keygen("ssh-keygen", {}, env).error(), "ssh-keygen failed: ");

  // Standard output comes back unchanged, not trimmed.
  write_script(bin / "ssh-keygen", "#!/bin/sh\nprintf '  out \\n\\n'\n");
  EXPECT_EQ(run_keygen("ssh-keygen", {}, env).value(), "  out \n\n");
}

TEST(EnsureKeyPair, GeneratorArgumentsAndADerivedPublicKey) {
  TempDir tmp;
  const fs::path bin = tmp.path() / "bin";
  const fs::path log = tmp.path() / "calls";
  fs::create_directory(bin);
  // Logs each call's arguments (one per line, a blank line after each call); "-f" writes only
  // the private key, "-y" prints a public key.
  write_script(bin / "ssh-keygen",
               "#!/bin/sh\n"
               "for a in \"$@\"; do printf '[%s]\\n' \"$a\" >> '" + log.string() + "'; done\n"
               "echo >> '" + log.string() + "'\n"
               "if [ \"$1\" = -y ]; then printf 'ssh-ed25519 AAAAderived harnwick\\r\\n'; exit 0; fi\n"
               "eval last=\\${$#}\n"
               "echo private > \"$last\"\n");
  const fs::path key = tmp.path() / "k";
  auto r = ensure_key_pair(key, "ssh-keygen", {"PATH=" + bin.string()});
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_TRUE(r.value().created);
  EXPECT_EQ(r.value().public_key, "ssh-ed25519 AAAAderived harnwick");
  EXPECT_EQ(read_file(key.string() + ".pub"), "ssh-ed25519 AAAAderived harnwick\r\n");  // written as printed
  EXPECT_EQ(read_file(log),
            "[-q]\n[-t]\n[ed25519]\n[-N]\n[]\n[-C]\n[harnwick]\n[-f]\n[" + key.string() + "]\n\n"
            "[-y]\n[-f]\n[" + key.string() + "]\n\n");
}

TEST(EnsureKeyPair, FailingDerivationIsReturnedUnchanged) {
  TempDir tmp;
  const fs::path bin = tmp.path() / "bin";
  fs::create_directory(bin);
  write_script(bin / "ssh-keygen", "#!/bin/sh\necho 'Load key: invalid format' >&2\nexit 255\n");
  write_file(tmp.path() / "k", "not a key");
  auto r = ensure_key_pair(tmp.path() / "k", "ssh-keygen", {"PATH=" + bin.string()});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "ssh-keygen failed: Load key: invalid format");
  EXPECT_FALSE(fs::exists(tmp.path() / "k.pub"));
}

}  // namespace
}  // namespace harnwick
