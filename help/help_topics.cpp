/*
 * Holds the fixed text of the online help as constant tables, with no code that runs. Each topic
 * has its own array of lines, and HelpTopics ties that array to a list label, a heading and a list
 * row. The row numbers do the layout: a gap in them is a blank line on screen, so moving or
 * inserting a line means renumbering those below it in ascending order. The text is plain ASCII,
 * which reads the same in CP437, so no conversion is applied.
 */
#include "help/help_topics.h"

namespace vsx {
namespace {

// An item's continuation lines are indented to line up under the item's
// text, and an empty row separates items.

constexpr HelpLine kEncryption[] = {
    {5, "Encryption is the method of manipulating something until"},
    {6, "it can no longer be read in the form that it had before."},
    {8, "Encryption is used mainly for the transfer of data, such"},
    {9, "as e-mail or files, so that it cannot be read at a"},
    {10, "glance on its way.  VSX 128 encrypts files in this"},
    {11, "manner."},
};

// The closing words name a topic by its label in HelpTopics, so renaming Security info there means
// changing them here and in kSampleUse. An escaped quote counts as one character towards the line
// limit.
constexpr HelpLine kPublicKeys[] = {
    {5, "VSX is a form of encryption technology"},
    {6, "that gives every user two keys: a \"public key\" and a"},
    {7, "\"private key.\""},
    {9, "The public key is given freely to everybody who wants to"},
    {10, "send files to you.  The private key is worked out from"},
    {11, "it and kept in a hidden file."},
    {13, "A file is encrypted TO a person with that person's"},
    {14, "public key.  VSX 128 decrypts it only for the person"},
    {15, "whose private key matches, but the public key that the"},
    {16, "file carries is enough to restore it: see Security info."},
};

// The indent is the length of the item's title, its colon and two blanks: "New Public key:" is 15
// characters, so its continuation lines start with 17 blanks.
constexpr HelpLine kFileMenu[] = {
    {5, "New Public key:  This command should be selected when"},
    {6, "                 you set up a new account.  It gives"},
    {7, "                 you a randomly generated public key."},
    {9, "Open file:  This command selects the file to work on."},
    {11, "Close file:  This command closes the open file."},
    {13, "Exit:  This command will exit you from VSX 128."},
};

// The two items have different indents, 18 and 21 blanks, because their titles differ in length.
// Rewording a title means re-indenting its continuation lines.
constexpr HelpLine kKeyMenu[] = {
    {5, "Add a record...:  This command will allow you to store"},
    {6, "                  the public key and the user name of"},
    {7, "                  an associate for later encryption."},
    {8, "                  The stored records form an address"},
    {9, "                  book of public keys."},
    {11, "Delete a record...:  This command will remove a record"},
    {12, "                     that you no longer need from the"},
    {13, "                     listing."},
};

// Indents here are 23 and 25 blanks, which leaves 33 and 31 of the 56 characters for a
// continuation line's words.
constexpr HelpLine kEncryptDecryptMenu[] = {
    {5, "Encrypt a file to...:  This will bring up the dialog"},
    {6, "                       in which you choose the name of"},
    {7, "                       the associate that the open"},
    {8, "                       file is encrypted to.  If the"},
    {9, "                       party you want is not listed"},
    {10, "                       yet, enter his or her public"},
    {11, "                       key and user name first from"},
    {12, "                       the KEYS MENU."},
    {14, "Decrypt a file from...:  This decrypts the open file"},
    {15, "                         and shows you its key check and"},
    {16, "                         its bytes while doing so."},
};

// This body starts at row 9, where the other topics start at row 5, so the first row must be read
// from the table and not assumed.
constexpr HelpLine kHelpMenu[] = {
    {9, "Help contents:  This command will lead you to the online"},
    {10, "                help that you are reading now."},
    {12, "About VSX128:  This command shows you the product"},
    {13, "               information of VSX 128."},
};

// The longest body, down to row 21. The line at row 12 is exactly 56 characters, so from column 22
// it ends at column 77 and has no room for another letter.
constexpr HelpLine kSampleUse[] = {
    {5, "Let us say you have a file that contains very important"},
    {6, "private information, and you want to send it to an"},
    {7, "associate by e-mail."},
    {9, "First ask the associate for his or her public key, and"},
    {10, "store it in your records from the KEYS MENU."},
    {12, "Then open the file from the FILE MENU, choose to encrypt"},
    {13, "it in the ENCRYPT/DECRYPT MENU and pick the name of your"},
    {14, "associate.  VSX 128 writes an encrypted copy of the file"},
    {15, "with the extension .VSX, which you send by e-mail."},
    {17, "Your associate decrypts that file with VSX 128, which"},
    {18, "checks that it was encrypted to his or her public key."},
    {19, "Anybody else who gets hold of the file on its way sees"},
    {20, "scrambled data but for its first three bytes, and anyone"},
    {21, "could restore it: see Security info."},
};

// The trailing blank of the first line is part of the text.
constexpr HelpLine kSecurityInfo[] = {
    {5, "VSX 128 utilizes a 128-bit keycode "},
    {6, "made of the public key and the private key, 64 digits 1"},
    {7, "and 0 each, or about 1.84e19 combinations; but the"},
    {8, "program works the private key out from the public key."},
    {10, "So anyone who has a .VSX file can restore it: the public"},
    {11, "key it is encrypted to travels in the file."},
    {13, "Nothing in the file proves its content or its sender: a"},
    {14, "changed or cut file can restore changed or short.  Its"},
    {15, "first three bytes are in it unchanged; the CRC Checksum"},
    {16, "shown when encrypting is their codes."},
    {18, "Keep secrets in a modern, reviewed encryption tool."},
};

}  // namespace

// The order here is the topic number. List rows 5 and 10 are skipped, which parts the list into
// three groups. Labels are padded with blanks to 16 characters. Each span takes its length from
// its array, so a line added to a body needs no count changed, but a new topic needs
// kHelpTopicCount raised.
const std::array<HelpTopic, kHelpTopicCount> HelpTopics = {{
    {3, " Encryption     ", "Encryption:", kEncryption},
    {4, " Public Keys    ", "Public Keys", kPublicKeys},
    {6, " File menu      ", "File menu:", kFileMenu},
    {7, " Key menu       ", "Key menu", kKeyMenu},
    {8, " Encrypt/Decrypt", "Encrypt/Decrypt menu:", kEncryptDecryptMenu},
    {9, " Help menu      ", "Help menu:", kHelpMenu},
    {11, " Sample use     ", "Sample use of VSX 128:", kSampleUse},
    {12, " Security info  ", "Security technical information:", kSecurityInfo},
}};

}  // namespace vsx
