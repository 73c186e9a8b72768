/* The suite's tables that the stock-count module reads and writes, dialect 3.
   Every text column has charset NONE (the database default): the module stores Big5 bytes as
   they are. Widths are bytes; one Traditional Chinese character takes two. */

/* Count documents. The number tells documents apart, so the server refuses a second
   document under a number already stored. */
CREATE TABLE PT_MASTER (
    MASTERBILLID  VARCHAR(20) NOT NULL,
    BILL_DATE     VARCHAR(10),
    PT_CLASS      VARCHAR(2),
    PUT_IT        VARCHAR(10),
    EMPLOYEE_ID   VARCHAR(10),
    EMPLOYEE_NAME VARCHAR(20),
    STOCK_ID      VARCHAR(10),
    STOCK_NAME    VARCHAR(20),
    TOTAL_COST    DOUBLE PRECISION,
    STORE_ID      VARCHAR(10),
    CHG_DATE      VARCHAR(10),
    CHG_USER      VARCHAR(10),
    PD_ITEMID     VARCHAR(10),
    PT_KIND       VARCHAR(1),
    CONSTRAINT PK_PT_MASTER PRIMARY KEY (MASTERBILLID)
);

/* The numbering looks for the greatest number of one date. */
CREATE INDEX IX_PT_MASTER_BILL_DATE ON PT_MASTER (BILL_DATE);

/* Count lines. No foreign key: a line may carry no number at all. */
CREATE TABLE PT_SUB (
    MASTERBILLID VARCHAR(20),
    PROD_ID      VARCHAR(20),
    PROD_NAME    VARCHAR(50),
    PROD_SCALE   VARCHAR(30),
    PROD_BARCODE VARCHAR(20),
    NOW_QTY      DOUBLE PRECISION,
    UNITNAME     VARCHAR(10),
    PUT_IT       VARCHAR(10),
    PT_QTY       DOUBLE PRECISION,
    PT_CLASS     VARCHAR(2),
    ER_QTY       DOUBLE PRECISION,
    REMARK       VARCHAR(50),
    STOCK_ID     VARCHAR(10),
    STORE_ID     VARCHAR(10),
    STD_COST     DOUBLE PRECISION,
    CHG_DATE     VARCHAR(10),
    CHG_USER     VARCHAR(10),
    AVG_COST     DOUBLE PRECISION,
    KEYINTIME    VARCHAR(20),
    PUT_ID       VARCHAR(10)
);

/* The line index IX_PT_SUB_LINE and the tables of our own are made by the upgrades
   (upgrades.cpp), for a new database as for one made elsewhere. */

/* Deleting a document takes its lines with it: the window deletes only the header row. */
SET TERM ^ ;
CREATE TRIGGER PT_MASTER_AD_LINES FOR PT_MASTER ACTIVE AFTER DELETE POSITION 0
AS
BEGIN
    DELETE FROM PT_SUB WHERE MASTERBILLID = OLD.MASTERBILLID;
END^
SET TERM ; ^

/* Warehouses. */
CREATE TABLE STOCK_ITEM (
    STOCK_ID   VARCHAR(10) NOT NULL,
    STOCK_NAME VARCHAR(20),
    CONSTRAINT PK_STOCK_ITEM PRIMARY KEY (STOCK_ID)
);

/* The product master. FLAG tells goods from other items ("商品" in Big5); STOCK_QTY "Y"
   marks products whose stock is kept. */
CREATE TABLE PRODUCT (
    PROD_ID      VARCHAR(20) NOT NULL,
    PROD_NAME    VARCHAR(50),
    PROD_SCALE   VARCHAR(30),
    PROD_BARCODE VARCHAR(20),
    UNITNAME     VARCHAR(10),
    PUT_IT       VARCHAR(10),
    PT_CLASS     VARCHAR(2),
    STD_COST     DOUBLE PRECISION,
    AVG_COST     DOUBLE PRECISION,
    FLAG         VARCHAR(10),
    STOCK_QTY    VARCHAR(1),
    PD_ITEMID    VARCHAR(10),
    PUT_ID       VARCHAR(10),
    CONSTRAINT PK_PRODUCT PRIMARY KEY (PROD_ID)
);

/* The conditions of line generation, and the storage-location list (distinct PUT_ID). */
CREATE INDEX IX_PRODUCT_FLAG_STOCK_QTY ON PRODUCT (FLAG, STOCK_QTY);
CREATE INDEX IX_PRODUCT_PD_ITEMID ON PRODUCT (PD_ITEMID);
CREATE INDEX IX_PRODUCT_PUT_ID ON PRODUCT (PUT_ID);
CREATE INDEX IX_PRODUCT_PT_CLASS ON PRODUCT (PT_CLASS);

/* Quantity on hand of a product in a warehouse. Not unique: the suite may hold more than one
   row for a product in one warehouse, and each is a line of its own. */
CREATE TABLE STORE_QTY (
    PROD_ID  VARCHAR(20),
    STOCK_ID VARCHAR(10),
    NOW_QTY  DOUBLE PRECISION
);

/* Line generation joins each product with its rows in one warehouse. */
CREATE INDEX IX_STORE_QTY_PROD_STOCK ON STORE_QTY (PROD_ID, STOCK_ID);

CREATE TABLE EMPLOYEE (
    EMPLOYEE_ID   VARCHAR(10) NOT NULL,
    EMPLOYEE_NAME VARCHAR(20),
    CONSTRAINT PK_EMPLOYEE PRIMARY KEY (EMPLOYEE_ID)
);

/* Product subclasses. */
CREATE TABLE PROD_ITEM (
    PD_ITEMID   VARCHAR(10) NOT NULL,
    PD_ITEMNAME VARCHAR(20),
    CONSTRAINT PK_PROD_ITEM PRIMARY KEY (PD_ITEMID)
);

/* The windows of the suite, each registered once under its component name. */
CREATE TABLE SYS_FORMDATA (
    FORM_NAME    VARCHAR(40) NOT NULL,
    FORM_CAPTION VARCHAR(60),
    MASTER_TABLE VARCHAR(31),
    CONSTRAINT PK_SYS_FORMDATA PRIMARY KEY (FORM_NAME)
);
