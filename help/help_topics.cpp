/*
 * Holds the wording and screen places of the online help as constant tables, with no code that
 * runs. Each topic's lines sit in an array of their own, and the table at the end ties that array
 * to a label and a heading. The help viewer picks one entry by index and writes its lines at their
 * given rows over a freshly drawn frame. The entries hold only views of the text and the arrays,
 * so both must have static storage, as they do here. Nothing wraps, clips or checks a line, so
 * rows and widths must fit the pane as written.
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

// The backslashes only escape the quotes and take no screen column: row 6 is 52 characters wide on
// screen, though its literal looks like 54.
constexpr HelpLine kPublicKeys[] = {
    {5, "VSX is a form of encryption technology"},
    {6, "that gives every user two keys: a \"public key\" and a"},
    {7, "\"private key.\""},
    {9, "The public key is given freely to everybody.  The"},
    {10, "private key is not given out; the program keeps it in"},
    {11, "a hidden file."},
    {13, "A file is encrypted TO a person with that person's"},
    {14, "public key, and it is decrypted with the matching"},
    {15, "private key.  So you give your public key to everybody"},
    {16, "who wants to send files to you."},
};

// The label "New Public key:" and its two blanks take 17 columns, so rows 6 and 7 start with 17
// blanks. Renaming an item means indenting its continuation lines anew.
constexpr HelpLine kFileMenu[] = {
    {5, "New Public key:  This command should be selected when"},
    {6, "                 you set up a new account.  It gives"},
    {7, "                 you a randomly generated public key."},
    {9, "Open file:  This command selects the file to work on."},
    {11, "Close file:  This command closes the open file."},
    {13, "Exit:  This command will exit you from VSX 128."},
};

// The indent is counted per item: 18 blanks under the first, 21 under the longer name of the
// second.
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

// Row numbers are absolute, so a line added to the first item would use up the empty row 13 and
// push rows 14 to 16 down by hand.
constexpr HelpLine kEncryptDecryptMenu[] = {
    {5, "Encrypt a file to...:  This will bring up the dialog"},
    {6, "                       in which you choose the name of"},
    {7, "                       the associate that the open"},
    {8, "                       file is encrypted to.  If the"},
    {9, "                       party you want is not listed"},
    {10, "                       yet, enter his or her public"},
    {11, "                       key and user name first from"},
    {12, "                       the KEYS MENU."},
    {14, "Decrypt a file from...:  This decrypts the selected"},
    {15, "                         file and gives you security"},
    {16, "                         information while doing so."},
};

// Row 9 is exactly 56 characters, the widest a line may be: from column 22 it ends at column 77,
// short of the frame's border at column 80.
constexpr HelpLine kHelpMenu[] = {
    {9, "Help contents:  This command will lead you to the online"},
    {10, "                help that you are reading now."},
    {12, "About VSX128:  This command shows you the product"},
    {13, "               information of VSX 128."},
};

// The longest topic, down to row 21. Row 23 is the last one inside the frame; text on row 24 would
// overwrite the bottom border.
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
    {20, "scrambled data, though anyone could restore it: see"},
    {21, "Security info."},
};

// The trailing blank of the first line is part of the text.
constexpr HelpLine kSecurityInfo[] = {
    {5, "VSX 128 utilizes a 128-bit keycode "},
    {6, "made of two keys of 64 bits each: the public key, which"},
    {7, "you give to others, and the private key, which the"},
    {8, "program keeps in a hidden file.  Both keys are written"},
    {9, "with the digits 1 and 0 alone."},
    {11, "A key of 64 such digits can take 2 to the power of 64,"},
    {12, "or about 1.84e19, different combinations."},
    {14, "But a .VSX file can be restored by anyone who has it,"},
    {15, "with no key at all: what undoes it travels in the file."},
    {17, "VSX 128 hides a file from a glance, not from someone"},
    {18, "who wants to read it.  Keep secrets in a modern tool."},
};

}  // namespace

// The order here is the order in which the arrow keys step, wrapping between the last entry and
// the first. List rows skip 5 and 10, where the frame has its separators. Each label repeats the
// frame's own text in the highlight colours, so a changed label or row must be changed in the
// frame too. Labels are padded to 16 characters to keep the highlight bar equally wide. A ninth
// entry would not compile, but a missing one would silently leave an empty topic with row 0.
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
