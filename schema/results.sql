/* The tables of the count-results window, beside the suite's: no table of the suite changes.
   Dialect 3, text charset NONE, widths in bytes as in the count lines. */

/* One row per count of a line: the proof that it was counted, and the log that two
   workstations write side by side without overwriting each other. A line is named by its
   document, product, warehouse and the location it is counted in. KIND: 'T' typed in the
   grid, 'S' scanned, 'P' added from the count terminal (all three add QTY), 'R' the
   terminal's quantity replacing the count, 'X' the count cleared (not counted again). */
CREATE TABLE PT_COUNT (
    ENTRY_ID     BIGINT NOT NULL, /* from GEN_PT_COUNT, a block of them per save */
    MASTERBILLID VARCHAR(20) NOT NULL,
    PROD_ID      VARCHAR(20) NOT NULL,
    STOCK_ID     VARCHAR(10) NOT NULL,
    PUT_ID       VARCHAR(10) NOT NULL,
    QTY          DOUBLE PRECISION,
    KIND         VARCHAR(1) NOT NULL,
    USER_ID      VARCHAR(10),
    ENTERED_AT   TIMESTAMP NOT NULL
);
/* No index on ENTRY_ID: the sequence alone keeps it unique, and a save of many counts pays
   for one index per row, the one by which a line's counts are found. */
CREATE SEQUENCE GEN_PT_COUNT;
CREATE INDEX IX_PT_COUNT_LINE ON PT_COUNT (MASTERBILLID, PROD_ID);

/* Lines marked for a recount, by the same name as their counts. */
CREATE TABLE PT_RECOUNT (
    MASTERBILLID VARCHAR(20) NOT NULL,
    PROD_ID      VARCHAR(20) NOT NULL,
    STOCK_ID     VARCHAR(10) NOT NULL,
    PUT_ID       VARCHAR(10) NOT NULL,
    USER_ID      VARCHAR(10),
    MARKED_AT    TIMESTAMP NOT NULL,
    CONSTRAINT PK_PT_RECOUNT PRIMARY KEY (MASTERBILLID, PROD_ID, STOCK_ID, PUT_ID)
);

/* The tolerance of a document: a difference is beyond it when its quantity is more than
   QTY_PERCENT percent of the quantity on hand, or its value more than VALUE_LIMIT. */
CREATE TABLE PT_TOLERANCE (
    MASTERBILLID VARCHAR(20) NOT NULL,
    QTY_PERCENT  DOUBLE PRECISION,
    VALUE_LIMIT  DOUBLE PRECISION,
    CONSTRAINT PK_PT_TOLERANCE PRIMARY KEY (MASTERBILLID)
);

/* A document whose differences moved the stock: at most once, so the key refuses a second
   adjustment even from a workstation that did not see the first. */
CREATE TABLE PT_APPLY (
    MASTERBILLID VARCHAR(20) NOT NULL,
    APPLY_DATE   VARCHAR(10) NOT NULL,
    APPLY_USER   VARCHAR(10),
    APPLIED_AT   TIMESTAMP NOT NULL,
    MOVEMENTS    INTEGER NOT NULL,
    CONSTRAINT PK_PT_APPLY PRIMARY KEY (MASTERBILLID)
);

/* A document whose stock was adjusted stays, with its lines and counts: they are the proof of
   its movements. Any other document takes its counts, recount marks and tolerance with it, so
   that a new document given its number starts with none. The trigger may do that for an
   account that may only delete documents. */
CREATE EXCEPTION E_PT_ADJUSTED 'The document''s stock was adjusted: it cannot be deleted.';
SET TERM ^ ;
CREATE TRIGGER PT_MASTER_BD_RESULTS FOR PT_MASTER ACTIVE BEFORE DELETE POSITION 0
AS
DECLARE VARIABLE ADJUSTED_ON VARCHAR(10);
BEGIN
    SELECT APPLY_DATE FROM PT_APPLY WHERE MASTERBILLID = OLD.MASTERBILLID INTO :ADJUSTED_ON;
    IF (ROW_COUNT > 0) THEN
        EXCEPTION E_PT_ADJUSTED '盤點單 ' || OLD.MASTERBILLID || ' 已於 ' || COALESCE(ADJUSTED_ON, '') ||
            ' 調整庫存，不能刪除。';
    DELETE FROM PT_COUNT WHERE MASTERBILLID = OLD.MASTERBILLID;
    DELETE FROM PT_RECOUNT WHERE MASTERBILLID = OLD.MASTERBILLID;
    DELETE FROM PT_TOLERANCE WHERE MASTERBILLID = OLD.MASTERBILLID;
END^
SET TERM ; ^
GRANT USAGE ON EXCEPTION E_PT_ADJUSTED TO TRIGGER PT_MASTER_BD_RESULTS;
GRANT SELECT ON PT_APPLY TO TRIGGER PT_MASTER_BD_RESULTS;
GRANT SELECT, DELETE ON PT_COUNT TO TRIGGER PT_MASTER_BD_RESULTS;
GRANT SELECT, DELETE ON PT_RECOUNT TO TRIGGER PT_MASTER_BD_RESULTS;
GRANT SELECT, DELETE ON PT_TOLERANCE TO TRIGGER PT_MASTER_BD_RESULTS;

/* A scan finds its product by id or by bar code; without this the bar code walks the master. */
CREATE INDEX IX_PRODUCT_BARCODE ON PRODUCT (PROD_BARCODE);
