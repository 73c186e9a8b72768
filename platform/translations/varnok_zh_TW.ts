<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_TW">
<context>
    <name>varnok::cds::File</name>
    <message>
        <source>Cannot open file %1: %2</source>
        <translation>無法開啟檔案 %1：%2</translation>
    </message>
    <message>
        <source>Cannot read file %1: %2</source>
        <translation>無法讀取檔案 %1：%2</translation>
    </message>
    <message>
        <source>Cannot write file %1: %2</source>
        <translation>無法寫入檔案 %1：%2</translation>
    </message>
</context>
<context>
    <name>varnok::data::Connection</name>
    <message>
        <source>Connection is not open</source>
        <translation>尚未連線到資料庫..!</translation>
    </message>
    <message>
        <source>A transaction is already active</source>
        <translation>已有一筆交易正在進行..!</translation>
    </message>
</context>
<context>
    <name>varnok::data::DataSet</name>
    <message>
        <source>Dataset not in edit or insert mode</source>
        <translation>資料不在新增或修改狀態..!</translation>
    </message>
    <message>
        <source>Cannot perform this operation on a closed dataset</source>
        <translation>資料尚未開啟，無法執行這項操作..!</translation>
    </message>
    <message>
        <source>Cannot perform this operation on an empty dataset</source>
        <translation>沒有資料，無法執行這項操作..!</translation>
    </message>
    <message>
        <source>Cannot perform this operation on an open dataset</source>
        <translation>資料已開啟，無法執行這項操作..!</translation>
    </message>
    <message>
        <source>Field &apos;%1&apos; not found</source>
        <translation>找不到欄位「%1」..!</translation>
    </message>
    <message>
        <source>Record not found or changed by another user</source>
        <translation>找不到這筆資料，或已被其他人修改..!</translation>
    </message>
    <message>
        <source>Cannot modify a read-only dataset</source>
        <translation>資料唯讀，不能修改..!</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a valid floating point value</source>
        <translation>「%1」不是有效的數字..!</translation>
    </message>
    <message>
        <source>Must apply updates before refreshing data</source>
        <translation>資料尚未存檔，請先存檔再更新..!</translation>
    </message>
    <message>
        <source>Missing data provider or data packet</source>
        <translation>沒有資料來源，無法執行這項操作..!</translation>
    </message>
</context>
<context>
    <name>varnok::data::SqlProvider</name>
    <message>
        <source>More than one record changed: the row is not unique</source>
        <translation>一次改到多筆資料，這筆資料無法單獨辨識..!</translation>
    </message>
    <message>
        <source>Unable to find the table to update</source>
        <translation>找不到要更新的資料表..!</translation>
    </message>
    <message>
        <source>No SQL statement available</source>
        <translation>沒有可執行的查詢..!</translation>
    </message>
</context>
<context>
    <name>varnok::data::SystemReason</name>
    <message>
        <source>Permission denied</source>
        <translation>沒有存取權限</translation>
    </message>
    <message>
        <source>Operation not permitted</source>
        <translation>不允許這項操作</translation>
    </message>
    <message>
        <source>No such file or directory</source>
        <translation>沒有這個檔案或資料夾</translation>
    </message>
    <message>
        <source>Not a directory</source>
        <translation>路徑中有一項不是資料夾</translation>
    </message>
    <message>
        <source>Is a directory</source>
        <translation>這是資料夾，不是檔案</translation>
    </message>
    <message>
        <source>Read-only file system</source>
        <translation>檔案系統是唯讀的</translation>
    </message>
    <message>
        <source>No space left on device</source>
        <translation>磁碟空間已滿</translation>
    </message>
    <message>
        <source>Disk quota exceeded</source>
        <translation>超過磁碟配額</translation>
    </message>
    <message>
        <source>Input/output error</source>
        <translation>磁碟讀寫錯誤</translation>
    </message>
    <message>
        <source>File name too long</source>
        <translation>檔名太長</translation>
    </message>
    <message>
        <source>Too many levels of symbolic links</source>
        <translation>連結的層數太多</translation>
    </message>
    <message>
        <source>Text file busy</source>
        <translation>檔案正在使用中</translation>
    </message>
    <message>
        <source>it is a link to a file that is not there</source>
        <translation>這是連結，它指向的檔案不存在</translation>
    </message>
    <message>
        <source>it is not a regular file</source>
        <translation>不是一般檔案</translation>
    </message>
    <message>
        <source>it is %1 bytes, larger than the %2 allowed</source>
        <translation>檔案有 %1 位元組，超過上限 %2 位元組</translation>
    </message>
    <message>
        <source>it is larger than %1 bytes</source>
        <translation>檔案超過 %1 位元組</translation>
    </message>
</context>
<context>
    <name>varnok::documents::Numbering</name>
    <message>
        <source>No document number is left for the date %1: it already has document %2</source>
        <translation>日期 %1 已沒有可用的單號：單號已編到 %2..!</translation>
    </message>
</context>
<context>
    <name>varnok::fb::LockFolder</name>
    <message>
        <source>The database file %1 does not exist.</source>
        <translation>資料庫檔案 %1 不存在。</translation>
    </message>
    <message>
        <source>The database file %1 cannot be examined: %2.</source>
        <translation>無法檢查資料庫檔案 %1：%2。</translation>
    </message>
    <message>
        <source>The database %1 is not a file.</source>
        <translation>資料庫 %1 不是檔案。</translation>
    </message>
    <message>
        <source>The database file %1 has %2 names (hard links), and engines that open it by different names would not share one lock folder, so it is not opened; keep the file under one name.</source>
        <translation>資料庫檔案 %1 有 %2 個名稱（硬連結），以不同名稱開啟它的程式不會共用同一個鎖定資料夾，所以不開啟它；請讓檔案只留一個名稱。</translation>
    </message>
    <message>
        <source>This account is not a member of the group %2 that the database file %1 belongs to, so it may not open the file; an account added to the group takes part once it logs in again.</source>
        <translation>這個帳號不在資料庫檔案 %1 所屬的群組 %2 中，所以不能開啟這個檔案；剛加入群組的帳號必須登出再登入。</translation>
    </message>
    <message>
        <source>The lock folder %1 of the database file %2 is not a folder of its own (a link or a file lies there), so the database is not opened; the administrator removes it so that it can be made again.</source>
        <translation>資料庫檔案 %2 的鎖定資料夾 %1 不是真正的資料夾（那裡是連結或檔案），所以不開啟資料庫；請管理者刪除它，讓它可以重新建立。</translation>
    </message>
    <message>
        <source>The lock folder %1 of the database file %2 cannot be made (%3), so the database is not opened; the administrator makes it with install -d -g %4 -m 2770 %1.</source>
        <translation>無法建立資料庫檔案 %2 的鎖定資料夾 %1（%3），所以不開啟資料庫；請管理者以 install -d -g %4 -m 2770 %1 建立它。</translation>
    </message>
    <message>
        <source>The lock folder %1 of the database file %2 was made by %3, an account outside the group %4 of the file, so the database is not opened; the administrator removes the folder while nobody has the database open.</source>
        <translation>資料庫檔案 %2 的鎖定資料夾 %1 是由不在檔案群組 %4 中的帳號 %3 建立的，所以不開啟資料庫；請管理者在沒有人開啟資料庫時刪除這個資料夾。</translation>
    </message>
    <message>
        <source>The lock folder %1 of the database file %2 belongs to the group %3 and not to the group %4 of the file, so the database is not opened; the administrator gives it to the file&apos;s group with chgrp %4 %1.</source>
        <translation>資料庫檔案 %2 的鎖定資料夾 %1 屬於群組 %3，不是檔案的群組 %4，所以不開啟資料庫；請管理者以 chgrp %4 %1 把它交給檔案的群組。</translation>
    </message>
    <message>
        <source>The lock folder %1 of the database file %2 is not shared by the group %3 alone (it needs mode 2770, it has %4), so the database is not opened; the administrator sets it with chmod 2770 %1.</source>
        <translation>資料庫檔案 %2 的鎖定資料夾 %1 不是只開放給群組 %3（權限應為 2770，目前是 %4），所以不開啟資料庫；請管理者以 chmod 2770 %1 設定。</translation>
    </message>
    <message>
        <source>The lock folder %1 of the database file %2 cannot be used by this account (%3), so the database is not opened.</source>
        <translation>這個帳號無法使用資料庫檔案 %2 的鎖定資料夾 %1（%3），所以不開啟資料庫。</translation>
    </message>
    <message>
        <source>The lock folder %1 holds %2, which is not a plain file, so the database is not opened; the administrator removes it while nobody has the database open.</source>
        <translation>鎖定資料夾 %1 中的 %2 不是一般檔案，所以不開啟資料庫；請管理者在沒有人開啟資料庫時刪除它。</translation>
    </message>
    <message>
        <source>The lock file %1 is not for the group %2 to use (its owner is %3, its group %4, its mode %5), so the database is not opened; a Firebird program run as root or by a member of the group firebird gives its lock files away, and the administrator gives this one back with chgrp %2 %1 and chmod 660 %1.</source>
        <translation>鎖定檔 %1 不能給群組 %2 使用（擁有者 %3，群組 %4，權限 %5），所以不開啟資料庫；以 root 或 firebird 群組成員執行的 Firebird 程式會把鎖定檔交給別人，請管理者以 chgrp %2 %1 和 chmod 660 %1 把它交還。</translation>
    </message>
    <message>
        <source>This program already uses the lock folder %1 of another database, so it cannot also open the database file %2, whose lock folder is %3; start the program again for that file.</source>
        <translation>這個程式已經在使用另一個資料庫的鎖定資料夾 %1，所以不能再開啟鎖定資料夾是 %3 的資料庫檔案 %2；請為那個檔案重新啟動程式。</translation>
    </message>
    <message>
        <source>This program connected to a server first, so it cannot also open the database file %1 without a server; start the program again for that file.</source>
        <translation>這個程式已經先連線到伺服器，所以不能再不經伺服器開啟資料庫檔案 %1；請為那個檔案重新啟動程式。</translation>
    </message>
</context>
<context>
    <name>varnok::host</name>
    <message>
        <source>The window could not be opened:</source>
        <translation>視窗無法開啟：</translation>
    </message>
    <message>
        <source>Workstation folder: %1</source>
        <translation>工作站資料夾：%1</translation>
    </message>
    <message>
        <source> (the folder is open to the group %1, which this login is not in; a clerk added to the group must log in again)</source>
        <translation>（這個資料夾只開放給群組 %1，目前登入的帳號不在其中；剛加入群組的帳號必須登出再登入）</translation>
    </message>
    <message>
        <source>the workstation folder %1 does not exist</source>
        <translation>工作站資料夾 %1 不存在</translation>
    </message>
    <message>
        <source>the workstation folder %1 cannot be reached: %2</source>
        <translation>無法進入工作站資料夾 %1：%2</translation>
    </message>
    <message>
        <source>the workstation folder %1 is not a folder</source>
        <translation>工作站資料夾 %1 不是資料夾</translation>
    </message>
    <message>
        <source>you may not read the workstation folder %1: %2</source>
        <translation>無法讀取工作站資料夾 %1：%2</translation>
    </message>
    <message>
        <source>cannot find the current folder: %1</source>
        <translation>找不到目前所在的資料夾：%1</translation>
    </message>
    <message>
        <source>%1 must name the workstation folder by an absolute path, not &apos;%2&apos;</source>
        <translation>%1 必須以完整路徑指定工作站資料夾，不能是「%2」</translation>
    </message>
    <message>
        <source>cannot load %1: %2</source>
        <translation>無法載入 %1：%2</translation>
    </message>
    <message>
        <source>%1 has no ShowForm</source>
        <translation>%1 沒有 ShowForm 進入點</translation>
    </message>
    <message>
        <source>the window failed without a reason</source>
        <translation>視窗開啟失敗，沒有說明原因</translation>
    </message>
</context>
<context>
    <name>varnok::module</name>
    <message>
        <source>The database server cannot be reached.</source>
        <translation>無法連線到資料庫伺服器。</translation>
    </message>
    <message>
        <source>The database cannot be opened or read.</source>
        <translation>無法開啟或讀取資料庫。</translation>
    </message>
    <message>
        <source>unknown error</source>
        <translation>發生無法辨識的錯誤</translation>
    </message>
    <message>
        <source>The database file cannot be opened.</source>
        <translation>無法開啟資料庫檔案。</translation>
    </message>
    <message>
        <source>The database account may not read what the window shows.</source>
        <translation>資料庫帳號沒有讀取這個視窗資料的權限。</translation>
    </message>
    <message>
        <source>The database refused the account&apos;s login.</source>
        <translation>資料庫拒絕了這個帳號的登入。</translation>
    </message>
</context>
<context>
    <name>varnok::platform::Command</name>
    <message>
        <source>Unknown error</source>
        <translation>發生無法辨識的錯誤..!</translation>
    </message>
</context>
<context>
    <name>varnok::platform::Failure</name>
    <message>
        <source>The connection to the database was lost.</source>
        <translation>與資料庫的連線已中斷..!</translation>
    </message>
    <message>
        <source>Another user is changing the same data; try again in a moment.</source>
        <translation>其他人正在修改同一筆資料，請稍後再試..!</translation>
    </message>
    <message>
        <source>The data was changed or deleted by another user meanwhile.</source>
        <translation>資料已被其他人修改或刪除..!</translation>
    </message>
    <message>
        <source>The database already holds data with the same key.</source>
        <translation>資料重複：資料庫已有相同編號的資料..!</translation>
    </message>
    <message>
        <source>The database refused the change.</source>
        <translation>資料庫拒絕了這項變更..!</translation>
    </message>
    <message>
        <source>The database refused the change: %1</source>
        <translation>資料庫拒絕了這項變更：%1</translation>
    </message>
    <message>
        <source>The database&apos;s disk is full.</source>
        <translation>資料庫所在的磁碟已滿..!</translation>
    </message>
    <message>
        <source>The database file cannot be written or read.</source>
        <translation>資料庫檔案無法寫入或讀取..!</translation>
    </message>
    <message>
        <source>The database account has no right to do this.</source>
        <translation>資料庫帳號沒有這項權限..!</translation>
    </message>
    <message>
        <source>A text is longer than its column takes.</source>
        <translation>資料太長，超過欄位的長度..!</translation>
    </message>
    <message>
        <source>A number is larger than its column takes.</source>
        <translation>數值太大，超過欄位的範圍..!</translation>
    </message>
    <message>
        <source>The database reported an error.</source>
        <translation>資料庫發生錯誤..!</translation>
    </message>
    <message>
        <source>The file&apos;s content cannot be read.</source>
        <translation>檔案內容無法辨識..!</translation>
    </message>
    <message>
        <source>The unsaved data is kept in the window and can be saved again.</source>
        <translation>尚未存檔的資料仍保留在視窗中，可以再存檔一次。</translation>
    </message>
    <message>
        <source>The data breaks a rule of the database.</source>
        <translation>資料不符合資料庫的規定..!</translation>
    </message>
</context>
<context>
    <name>varnok::report::LoadReport</name>
    <message>
        <source>&apos;%1&apos; has no recount sheet or difference report (only %2)</source>
        <translation>「%1」沒有複盤單或差異報表（可列印的是 %2）</translation>
    </message>
    <message>
        <source>there is no report for &apos;%1&apos; (only %2)</source>
        <translation>沒有「%1」的報表（可列印的是 %2）</translation>
    </message>
    <message>
        <source>no count document number was given</source>
        <translation>沒有指定盤點單號</translation>
    </message>
    <message>
        <source>count document &apos;%1&apos; not found</source>
        <translation>找不到盤點單號「%1」的單據</translation>
    </message>
    <message>
        <source>cannot read count document &apos;%1&apos;: %2</source>
        <translation>無法讀取盤點單據「%1」：%2</translation>
    </message>
</context>
<context>
    <name>varnok::report::Pdf</name>
    <message>
        <source>cannot write %1</source>
        <translation>無法寫入 %1</translation>
    </message>
</context>
<context>
    <name>varnok::settings::HostFolder</name>
    <message>
        <source>cannot find the program&apos;s own path: %1</source>
        <translation>找不到程式本身的路徑：%1</translation>
    </message>
    <message>
        <source>%1 must name the workstation folder by an absolute path, not &apos;%2&apos;</source>
        <translation>%1 必須以完整路徑指定工作站資料夾，不能是「%2」</translation>
    </message>
</context>
<context>
    <name>varnok::settings::NamedConnection</name>
    <message>
        <source>the file cannot be examined</source>
        <translation>無法檢查這個檔案</translation>
    </message>
    <message>
        <source>it is a link to a file of another user</source>
        <translation>它是連到其他使用者檔案的連結</translation>
    </message>
    <message>
        <source>the file belongs to another user</source>
        <translation>檔案屬於其他使用者</translation>
    </message>
    <message>
        <source>other users may read the file (chmod 600 makes it private)</source>
        <translation>其他使用者也能讀取這個檔案（chmod 600 可讓它只屬於你）</translation>
    </message>
    <message>
        <source>No connection settings: the connections file %1 cannot be read: %2</source>
        <translation>沒有連線設定：無法讀取連線設定檔 %1：%2</translation>
    </message>
    <message>
        <source>No connection settings: the connections file %1, named by VARNOK_CONNECTIONS, does not exist</source>
        <translation>沒有連線設定：VARNOK_CONNECTIONS 指定的連線設定檔 %1 不存在</translation>
    </message>
    <message>
        <source>No connection settings: the connections file %1 does not exist (the workstation folder is the one VARNOK_HOME names; VARNOK_CONNECTIONS may name another file)</source>
        <translation>沒有連線設定：連線設定檔 %1 不存在（工作站資料夾是 VARNOK_HOME 指定的資料夾；VARNOK_CONNECTIONS 可以指定其他檔案）</translation>
    </message>
    <message>
        <source>No connection settings: the connections file %1 does not exist (VARNOK_HOME is not set, so the workstation folder is this program&apos;s own folder; VARNOK_HOME names the workstation folder, varnok-host --folder DIR sets it)</source>
        <translation>沒有連線設定：連線設定檔 %1 不存在（沒有設定 VARNOK_HOME，所以工作站資料夾就是程式本身所在的資料夾；VARNOK_HOME 指定工作站資料夾，varnok-host --folder DIR 會設定它）</translation>
    </message>
    <message>
        <source>The connections file %1 has no connection named &apos;%2&apos;</source>
        <translation>連線設定檔 %1 中沒有名為「%2」的連線</translation>
    </message>
    <message>
        <source>The connection &apos;%1&apos; in %2 names the driver &apos;%3&apos;, which this module does not have (Interbase or Firebird)</source>
        <translation>%2 中的連線「%1」指定的驅動程式「%3」，本模組沒有（只有 Interbase 或 Firebird）</translation>
    </message>
    <message>
        <source>The connection &apos;%1&apos; in %2 names no database (key Database)</source>
        <translation>%2 中的連線「%1」沒有指定資料庫（Database）</translation>
    </message>
    <message>
        <source>The connection &apos;%1&apos; in %2 names a database of %3 bytes (key Database); at most %4 are allowed</source>
        <translation>%2 中的連線「%1」指定的資料庫名稱有 %3 位元組（Database），最多只能 %4 位元組</translation>
    </message>
    <message>
        <source>The password of the connection &apos;%1&apos; in %2 was not used: %3; set ISC_PASSWORD or make the file private</source>
        <translation>沒有使用 %2 中連線「%1」的密碼：%3；請設定 ISC_PASSWORD，或讓檔案只屬於你</translation>
    </message>
</context>
<context>
    <name>varnok::settings::ProfileFile</name>
    <message>
        <source>Cannot read settings file %1: %2</source>
        <translation>無法讀取設定檔 %1：%2</translation>
    </message>
    <message>
        <source>Cannot write settings file %1: %2</source>
        <translation>無法寫入設定檔 %1：%2</translation>
    </message>
    <message>
        <source>the section name is empty or holds a line break</source>
        <translation>區段名稱是空的或含有換行</translation>
    </message>
    <message>
        <source>the key name &apos;%1&apos; cannot be written in a settings file</source>
        <translation>設定檔中不能寫入鍵名「%1」</translation>
    </message>
    <message>
        <source>the value of key &apos;%1&apos; holds a line break</source>
        <translation>鍵「%1」的值含有換行</translation>
    </message>
</context>
<context>
    <name>varnok::terminal::Driver</name>
    <message>
        <source>The count terminal import cannot start:</source>
        <translation>盤點機資料轉入無法開始：</translation>
    </message>
</context>
</TS>
