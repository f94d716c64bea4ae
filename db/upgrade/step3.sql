/* Socket names for the devices that existed before the names did; a device that already has
   them keeps them. */
EXECUTE BLOCK AS
DECLARE VARIABLE ID SMALLINT;
BEGIN
  FOR SELECT V.VERIDANE_ID FROM VERIDANE V
      WHERE NOT EXISTS (SELECT 1 FROM GERAETE_DOSEN_BEZEICHNUNG D
                        WHERE D.VERIDANE_ID = V.VERIDANE_ID)
      INTO :ID DO
    EXECUTE PROCEDURE INIT_DOSEN_BEZ (:ID);
END!!

COMMIT!!
